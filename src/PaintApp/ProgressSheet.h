#pragma once

#include <QWidget>

class QLabel;

namespace qv::paintapp {

/// The progress panel, laid over the window's content rather than a modal window of its own: a close request to
/// the window must still arrive while it shows, so that it can ask the busy close question.
class ProgressSheet final : public QWidget {
    Q_OBJECT
public:
    /// Covers `window`'s content and follows its size.
    explicit ProgressSheet(QWidget* window);

    void setText(const QString& text);
    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
};

}  // namespace qv::paintapp
