#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qv {

/// Follows the pointer over one widget and runs the hover delay. Made by `setRerurToolTip`, owned by
/// its widget.
class RerurToolTipController final : public QObject {
    Q_OBJECT

public:
    RerurToolTipController(QWidget* view, QString text);
    ~RerurToolTipController() override;

    QWidget* view() const { return m_view; }
    QString text() const { return m_text; }
    /// A visible tooltip of this controller changes in place.
    void setText(const QString& text);
    /// Stops following the widget and hides its tooltip if shown.
    void detach();
    /// The pointer entered and the hover delay runs.
    bool isPending() const { return m_pending.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEntered();
    void cancelPending();

    QPointer<QWidget> m_view;
    QString m_text;
    QTimer m_pending;
    bool m_watchingPresses = false;
    bool m_detached = false;
};

}  // namespace qv
