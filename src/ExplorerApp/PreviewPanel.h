#pragma once

#include <memory>
#include <optional>

#include <QStringList>
#include <QWidget>

class QLabel;

namespace qv::explorer {
class FileSystemService;
}

namespace qv::explorerapp {

class PreviewView;

/// The preview panel's window: a tool window showing the presented items one at a time in a preview view. Its
/// arrow keys step through them; Space and Escape ask to close it. Main thread.
class PreviewPanel final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPanel(std::shared_ptr<const explorer::FileSystemService> fs, QWidget* parent = nullptr);
    ~PreviewPanel() override;

    /// Shows the first item; an empty list shows nothing.
    void setItems(const QStringList& items);
    QStringList items() const { return m_items; }
    qsizetype currentIndex() const { return m_index; }
    /// The item shown; none when there is none.
    std::optional<QString> currentItem() const;
    void step(int by);
    PreviewView* view() const { return m_view; }
    void applyLanguage();

Q_SIGNALS:
    /// Space or Escape was pressed.
    void closeRequested();
    /// The window was hidden, by the program or by its close button.
    void hidden();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showCurrent();

    QStringList m_items;
    qsizetype m_index = 0;
    PreviewView* m_view = nullptr;
    QLabel* m_position = nullptr;
};

}  // namespace qv::explorerapp
