#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QRectF>

#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv {
class SerialExecutor;
}

namespace qv::windowkit {

class X11WindowCapturer;
class X11WindowService;

/// Window thumbnails on X11 (Composite and MIT-SHM, see `X11WindowCapturer`).
///
/// The table of capturable windows holds every managed client (`_NET_CLIENT_LIST`: any desktop, minimised ones
/// included) with its window manager's frame and its outer frame in logical pixels; a refresh rebuilds it on the
/// main thread over the service's connection in one bounded batch, keeps the entries of windows whose answers came
/// late, and keeps the whole old table when the list itself did not come. A new table replaces the old one whole,
/// so a capture in flight keeps the entry it looked up. A busy server answers a batch late now and then: the refresh
/// then reads again on later turns of the event loop, a few times at most, so that a window it does not hold yet is
/// not missed by the captures that wait for it.
///
/// A request looks its window up in the table (no refresh, no retry) and captures the frame, at the size
/// `capturePixelSize` gives at the service's pixel ratio, on a serial executor over a connection of the capturer's
/// own: never on the GUI thread. Screen capture needs no permission on X11.
class ScreenCaptureThumbnails final : public ThumbnailImageProviding {
public:
    struct Options {
        /// The display to capture from: the DISPLAY of the environment when empty.
        QByteArray displayName;
        /// Off: plain GetImage even where MIT-SHM is offered.
        bool useSharedMemory = true;
        /// Where captures run; a dedicated executor when absent.
        std::shared_ptr<qv::SerialExecutor> executor;
    };

    /// The service must outlive the provider.
    explicit ScreenCaptureThumbnails(X11WindowService& service);
    ScreenCaptureThumbnails(X11WindowService& service, Options options);
    /// Waits for the captures it queued unless the executor is shared and outlives it.
    ~ScreenCaptureThumbnails() override;

    /// Main thread. The returned future has finished, unless answers came late: then it finishes once a later read
    /// got them all or the last read was made.
    QFuture<void> refreshShareableWindows() override;
    bool isAuthorized() const override;
    bool isShareable(quint32 id) const;
    QFuture<QImage> thumbnail(const WindowHandle& window, const QSizeF& maxSize) override;

    /// How many reads one refresh makes at most.
    static constexpr int refreshReads = 5;

private:
    struct Entry {
        /// The window manager's frame around the client (the client itself without one).
        quint32 frameWindow = 0;
        /// Logical pixels.
        QRectF frame;
    };

    /// One bounded read into the table; false when an answer came late.
    bool readShareableWindows();
    void readAgain(std::shared_ptr<QPromise<void>> refreshed, int reads);

    X11WindowService& m_service;
    const qreal m_ratio;
    mutable std::mutex m_mutex;
    QHash<quint32, Entry> m_shareable;
    std::shared_ptr<X11WindowCapturer> m_capturer;
    /// The later reads' timers: they go with the provider.
    std::unique_ptr<QObject> m_context;
    std::shared_ptr<qv::SerialExecutor> m_executor;  // last: goes first, waiting for its jobs
};

}  // namespace qv::windowkit
