#include "WindowKit/FakeWindowEnvironment.h"

#include <QMap>

#include "WindowKit/WindowEvent.h"

namespace qv::windowkit {

struct FakeWindowEnvironment::ActivationObservers {
    quint64 nextID = 0;
    QMap<quint64, WindowRegistryFeeder::ActivationHandler> handlers;
};

FakeWindowEnvironment::FakeWindowEnvironment(ThumbnailProviding* thumbnails)
    : m_activationObservers(std::make_shared<ActivationObservers>())
{
    auto activations = [weak = std::weak_ptr(m_activationObservers)](WindowRegistryFeeder::ActivationHandler handler) {
        const auto observers = weak.lock();
        if (!observers)
            return qv::Subscription();
        const quint64 id = observers->nextID++;
        observers->handlers.insert(id, std::move(handler));
        return qv::Subscription([weak, id] {
            if (const auto o = weak.lock())
                o->handlers.remove(id);
        });
    };
    m_feeder = std::make_unique<WindowRegistryFeeder>(
        m_registry, m_service, m_hub, thumbnails ? *thumbnails : static_cast<ThumbnailProviding&>(m_nullThumbnails),
        m_scheduler, [this] { return m_hiddenPIDs; }, std::move(activations));
}

FakeWindowEnvironment::~FakeWindowEnvironment() = default;

FakeWindowEnvironment::StandardDesktop FakeWindowEnvironment::addStandardDesktop()
{
    using D = StandardDesktop;
    const auto add = [this](qint32 pid, const QString& app, QLatin1String bundle, const QString& title, QRectF frame,
                            bool onCurrentSpace = true) {
        return m_service.addWindow({.frame = frame,
                                    .title = title,
                                    .appName = app,
                                    .bundleID = QString(bundle),
                                    .isOnCurrentSpace = onCurrentSpace,
                                    .ownerPID = pid});
    };
    StandardDesktop desktop;
    desktop.mail = add(D::mailPID, QStringLiteral("Correio"), D::mailBundleID, QStringLiteral("Caixa de entrada"),
                       {50, 60, 700, 500}, false);
    desktop.terminal = add(D::terminalPID, QStringLiteral("Terminal"), D::terminalBundleID, QStringLiteral("Terminal"),
                           {200, 300, 500, 300});
    m_service.setMinimized(true, desktop.terminal);
    desktop.editorNotes = add(D::editorPID, QStringLiteral("Editor"), D::editorBundleID, QStringLiteral("Notas.txt"),
                              {500, 25, 500, 775});
    desktop.editorDocument = add(D::editorPID, QStringLiteral("Editor"), D::editorBundleID,
                                 QStringLiteral("Relatório.txt"), {0, 25, 500, 775});
    desktop.browser = add(D::browserPID, QStringLiteral("Navegador"), D::browserBundleID, QStringLiteral("Início"),
                          {100, 80, 800, 600});
    return desktop;
}

void FakeWindowEnvironment::start()
{
    m_feeder->start();
}

void FakeWindowEnvironment::advance(std::chrono::milliseconds by)
{
    m_scheduler.advance(by);
}

WindowHandle FakeWindowEnvironment::open(const FakeWindowService::NewWindow& window)
{
    const WindowHandle handle = m_service.addWindow(window);
    if (const auto info = m_service.info(handle))
        send(WindowEvent::Created{*info});
    return handle;
}

void FakeWindowEnvironment::focus(const WindowHandle& window)
{
    m_service.bringToFront(window);
    send(WindowEvent::Focused{window});
}

void FakeWindowEnvironment::move(const WindowHandle& window, const QPointF& by)
{
    m_service.moveWindow(window, by);
    send(WindowEvent::Moved{window});
}

void FakeWindowEnvironment::resize(const WindowHandle& window, const QSizeF& size)
{
    if (const auto info = m_service.info(window)) {
        (void)m_service.setFrame(QRectF(info->frame.topLeft(), size), window);
        send(WindowEvent::Resized{window});
    }
}

void FakeWindowEnvironment::retitle(const WindowHandle& window, const QString& title)
{
    m_service.setTitle(title, window);
    send(WindowEvent::TitleChanged{window, title});
}

void FakeWindowEnvironment::minimizeByUser(const WindowHandle& window)
{
    m_service.setMinimized(true, window);
    send(WindowEvent::Minimized{window});
}

void FakeWindowEnvironment::restoreByUser(const WindowHandle& window)
{
    m_service.setMinimized(false, window);
    send(WindowEvent::Deminimized{window});
}

void FakeWindowEnvironment::closeByUser(const WindowHandle& window)
{
    m_service.vanishWindow(window);
    send(WindowEvent::Destroyed{window});
}

void FakeWindowEnvironment::switchSpace(const QList<WindowHandle>& onCurrentSpace)
{
    const QList<WindowHandle> all = m_service.handles();
    for (const WindowHandle& handle : all)
        m_service.setOnCurrentSpace(onCurrentSpace.contains(handle), handle);
    send(WindowEvent::SpaceChanged{});
}

void FakeWindowEnvironment::hideApp(qint32 pid)
{
    m_hiddenPIDs.insert(pid);
    send(WindowEvent::AppHidden{pid});
}

void FakeWindowEnvironment::unhideApp(qint32 pid)
{
    m_hiddenPIDs.remove(pid);
    send(WindowEvent::AppUnhidden{pid});
}

void FakeWindowEnvironment::terminateApp(qint32 pid)
{
    const QList<WindowHandle> all = m_service.handles();
    for (const WindowHandle& handle : all)
        if (handle.ownerPID == pid)
            m_service.vanishWindow(handle);
    m_hiddenPIDs.remove(pid);
    send(WindowEvent::AppTerminated{pid});
}

void FakeWindowEnvironment::activateApp(const std::optional<QString>& bundleID)
{
    const auto handlers = m_activationObservers->handlers;
    for (const auto& handler : handlers)
        handler(bundleID);
}

qsizetype FakeWindowEnvironment::activationObserverCount() const
{
    return m_activationObservers->handlers.size();
}

void FakeWindowEnvironment::send(const WindowEvent& event)
{
    m_observer.emitEvent(event);
}

}  // namespace qv::windowkit
