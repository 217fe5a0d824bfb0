#pragma once

#include <memory>

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointF>
#include <QRect>

namespace qv::windowkit {

/// An input-only X window (the strip over a snap group's divider), for displays without a compositing manager, where
/// a translucent window would be drawn opaque: it shows nothing, takes the pointer and shows a resize cursor (the X
/// cursor font's double arrows). It is override-redirect, so no window manager lists, decorates or focuses it, and a click
/// on it leaves the active window alone. Like the suite's other input-only windows it carries no name: no window
/// manager or window list shows it, so a name would only be an internal word shown by tools that list X windows.
///
/// It lives on Qt's own connection, on which it only sends requests (no reply is ever awaited there); its pointer
/// events are taken from Qt's event stream by a native event filter before Qt, which knows no such window, would
/// drop them. Positions are reported in Qt's global logical pixels. Main thread only.
class X11InputStrip final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class ResizeCursor { leftRight, upDown };

    /// Null unless the application runs on X11.
    static std::unique_ptr<X11InputStrip> create(QObject* parent = nullptr);
    ~X11InputStrip() override;

    /// In Qt's logical pixels; a frame X11 cannot carry is not applied.
    void setGeometry(const QRect& frame);
    void setCursor(ResizeCursor cursor);
    /// Maps it above every other window.
    void show();
    void hide();
    bool isShown() const { return m_shown; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    /// The left button went down on the window; the pointer is grabbed until it goes up.
    void pressed(const QPointF& global);
    void dragged(const QPointF& global);
    void released();

private:
    explicit X11InputStrip(QObject* parent);

    quint32 m_window = 0;
    quint32 m_cursors[2] = {0, 0};
    ResizeCursor m_cursor = ResizeCursor::leftRight;
    bool m_shown = false;
};

}  // namespace qv::windowkit
