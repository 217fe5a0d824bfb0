#include "WindowKitX11/ScreenCaptureThumbnails.h"

#include <QImage>
#include <QTimer>

#include "QuorvelleCore/Foundation/SerialExecutor.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/CapturePixelSize.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowCapturer.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

namespace {

/// More clients than any desktop has; a longer list is read only this far.
constexpr quint32 kCaptureMaxClients = 65536;

}  // namespace

ScreenCaptureThumbnails::ScreenCaptureThumbnails(X11WindowService& service)
    : ScreenCaptureThumbnails(service, Options{})
{
}

ScreenCaptureThumbnails::ScreenCaptureThumbnails(X11WindowService& service, Options options)
    : m_service(service), m_ratio(service.scale().ratio()),
      m_capturer(std::make_shared<X11WindowCapturer>(std::move(options.displayName), options.useSharedMemory)),
      m_context(std::make_unique<QObject>()),
      m_executor(options.executor ? std::move(options.executor)
                                  : std::make_shared<qv::SerialExecutor>(QStringLiteral("thumbnail capture")))
{
}

ScreenCaptureThumbnails::~ScreenCaptureThumbnails() = default;

QFuture<void> ScreenCaptureThumbnails::refreshShareableWindows()
{
    if (readShareableWindows())
        return QtFuture::makeReadyFuture();
    auto refreshed = std::make_shared<QPromise<void>>();
    refreshed->start();
    QFuture<void> future = refreshed->future();
    readAgain(std::move(refreshed), 1);
    return future;
}

void ScreenCaptureThumbnails::readAgain(std::shared_ptr<QPromise<void>> refreshed, int reads)
{
    // A turn of the loop between the reads: the window thread never waits for more than one bounded batch.
    QTimer::singleShot(0, m_context.get(), [this, refreshed = std::move(refreshed), reads]() mutable {
        if (readShareableWindows() || reads + 1 >= refreshReads) {
            refreshed->finish();
            return;
        }
        readAgain(std::move(refreshed), reads + 1);
    });
}

bool ScreenCaptureThumbnails::readShareableWindows()
{
    X11WindowConnection& connection = m_service.connection();
    const auto deadline = X11WindowConnection::Deadline::fromNow();
    const auto clients = WindowDetailsReader::cardinals(
        connection, connection.root(), connection.atom(X11Atom::NetClientList), kCaptureMaxClients, deadline);
    if (!clients)
        return false;
    const QList<WindowDetails> details =
        WindowDetailsReader::read(connection, *clients, WindowDetailsReader::Geometry, deadline);
    QHash<quint32, Entry> previous;
    {
        const std::lock_guard lock(m_mutex);
        previous = m_shareable;
    }
    QHash<quint32, Entry> table;
    bool complete = true;
    const auto keepPrevious = [&](quint32 window) {
        complete = false;
        if (const auto it = previous.constFind(window); it != previous.cend())
            table.insert(window, *it);
    };
    for (const WindowDetails& d : details) {
        if (!d.answered) {
            // Late, not gone.
            keepPrevious(d.window);
            continue;
        }
        const auto outer = d.outerFrame();
        if (!d.exists || !outer)
            continue;
        // The window was there a moment ago: no frame is most often a late answer.
        const auto frameWindow = m_service.topLevelOf(d.window);
        if (!frameWindow) {
            keepPrevious(d.window);
            continue;
        }
        table.insert(d.window, Entry{*frameWindow, m_service.scale().toLogical(*outer)});
    }
    const std::lock_guard lock(m_mutex);
    m_shareable = std::move(table);
    return complete;
}

bool ScreenCaptureThumbnails::isAuthorized() const
{
    return true;
}

bool ScreenCaptureThumbnails::isShareable(quint32 id) const
{
    const std::lock_guard lock(m_mutex);
    return m_shareable.contains(id);
}

QFuture<QImage> ScreenCaptureThumbnails::thumbnail(const WindowHandle& window, const QSizeF& maxSize)
{
    if (!window.id)
        return QtFuture::makeReadyFuture(QImage());
    Entry entry;
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_shareable.constFind(*window.id);
        if (it == m_shareable.cend())
            return QtFuture::makeReadyFuture(QImage());
        entry = *it;
    }
    if (!capturePixelSize(entry.frame, maxSize, m_ratio))
        return QtFuture::makeReadyFuture(QImage());
    return m_executor->run([capturer = m_capturer, frameWindow = entry.frameWindow, client = *window.id, maxSize,
                            ratio = m_ratio] { return capturer->capture(frameWindow, maxSize, ratio, client); });
}

}  // namespace qv::windowkit
