#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include "PlatformX11/XcbConnection.h"

namespace qv::platform {
class XcbThreadConnection;
}

namespace qv::windowkit {

/// Takes still images of single windows over a connection of its own (`XcbThreadConnection`), opened on first use:
/// the root's subwindows are redirected automatically (Composite), so a window's pixmap holds all of it, covered
/// parts included; the pixmap is read with MIT-SHM through a shared memory file (plain GetImage when the server
/// lacks MIT-SHM 1.2, until its late answer comes, or it is turned off), scaled once, smoothly, and depth-24 pixels are made opaque.
///
/// Only windows of depth 24 or 32 in 32-bit pixels of the host's byte order are captured, and none larger than
/// `maxCapturePixels`. Every reply is awaited with a deadline. A window that is not viewable (minimised, on another
/// desktop) or has gone yields a null image; its X errors are answers, never fatal.
///
/// Used by one thread at a time: the connection is opened, used and closed there.
class X11WindowCapturer final {
public:
    /// 32 Mi pixels (128 MiB at 4 bytes a pixel).
    static constexpr qint64 maxCapturePixels = qint64(1) << 25;

    /// `displayName` empty: the DISPLAY of the environment.
    explicit X11WindowCapturer(QByteArray displayName = {}, bool useSharedMemory = true);
    ~X11WindowCapturer();
    X11WindowCapturer(const X11WindowCapturer&) = delete;
    X11WindowCapturer& operator=(const X11WindowCapturer&) = delete;

    /// The window `window` (a direct child of the root: a frame) fitted into `maxSize` logical pixels at `ratio`
    /// root pixels per logical pixel, never enlarged: premultiplied ARGB32, or a null image. With `client` (the
    /// application's window inside the frame) a frame whose client is gone or not viewable yields none too: a
    /// window manager lets go of the frame of a window that went in its own time.
    QImage capture(quint32 window, const QSizeF& maxSize, qreal ratio, quint32 client = 0);
    /// Whether captures read through shared memory now; a late answer of the server turns it on at a later capture.
    bool usesSharedMemory() const { return m_sharedMemory; }

private:
    struct Segment;

    bool connect();
    /// Asks whether MIT-SHM 1.2 is there, taking the answers that miss `deadline` at a later capture.
    void askSharedMemory(platform::XcbConnection::Deadline deadline);
    /// The shared memory segment, at least `bytes` long; null when it cannot be had.
    Segment* segment(qint64 bytes);
    QImage readShared(quint32 pixmap, int width, int height, qint64 stride, bool opaque, const QSize& target);
    QImage readPlain(quint32 pixmap, int width, int height, qint64 stride, bool opaque, const QSize& target);

    QByteArray m_displayName;
    bool m_allowSharedMemory = true;
    bool m_sharedMemory = false;
    std::unique_ptr<Segment> m_segment;
    std::unique_ptr<platform::XcbThreadConnection> m_connection;
};

}  // namespace qv::windowkit
