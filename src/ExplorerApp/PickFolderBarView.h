#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace qv::explorerapp {

/// The bar along the bottom of a window that picks a folder for another program: which folder would be
/// chosen, Cancel and Select. It decides nothing: it reports the two presses and shows the folder it is given.
/// Escape presses Cancel through a window shortcut. Main thread only.
class PickFolderBarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    explicit PickFolderBarView(QWidget* parent = nullptr);
    ~PickFolderBarView() override;

    /// Names the folder (its last path component, or the whole path for the root); the full path becomes
    /// the label's tooltip. An unchanged text touches nothing.
    void showChosen(const QString& folder);
    void applyLanguage();

    /// The label's whole text, before any cut.
    const QString& chosenText() const { return m_text; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* selectButton() const { return m_select; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void selectPressed();
    void cancelPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_select = nullptr;
    QString m_text;
};

}  // namespace qv::explorerapp
