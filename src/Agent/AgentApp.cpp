#include "Agent/AgentApp.h"

#include <chrono>
#include <csignal>

#include <malloc.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include "Agent/AgentImages.h"
#include "Agent/AppDelegate.h"
#include "Agent/StartPages.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "PaintCore/ImageEncoders.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/PreferencesRequest.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "QuorvelleCoreUI/SystemRequirementAlert.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKitX11/ApplicationIcons.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/ScreenFrames.h"
#include "WindowKitX11/X11ActivationSource.h"
#include "WindowKitX11/X11WindowObserver.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::agent {

namespace {

constexpr std::chrono::milliseconds kStartSettles{1000};

/// Waits (bounded) for one answer of the bus, so that what this process sent before is on its way when it ends.
void flushBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface())
        (void)bus.interface()->isServiceRegistered(PreferencesRequest::rerurBundleID);
}

}  // namespace

std::optional<AppDelegate::WindowLayer> AgentApp::x11WindowLayer()
{
    std::shared_ptr<windowkit::X11WindowService> service = windowkit::X11WindowService::create();
    if (!service)
        return std::nullopt;
    auto activations = std::make_shared<windowkit::X11ActivationSource>(*service);
    AppDelegate::WindowLayer layer;
    layer.observer = std::make_shared<windowkit::X11WindowObserver>(*service);
    layer.thumbnails = std::make_shared<windowkit::ScreenCaptureThumbnails>(*service);
    layer.hiddenProcesses = &windowkit::X11WindowService::hiddenProcesses;
    layer.activations = [activations](windowkit::WindowRegistryFeeder::ActivationHandler handler) {
        return activations->subscribe(std::move(handler));
    };
    layer.scheduler = std::make_shared<windowkit::TimerDelayScheduler>();
    layer.keepAlive = activations;
    auto icons = std::make_shared<windowkit::ApplicationIcons>(service.get());
    layer.processIcons = [icons](qint32 pid, const QList<windowkit::WindowInfo>& windows) {
        return icons->forProcess(pid, windows);
    };
    layer.usableScreens = [weak = QPointer<windowkit::X11WindowService>(service.get())] {
        return weak ? windowkit::ScreenFrames::usable(*weak) : QList<QRectF>();
    };
    layer.windows = std::move(service);
    return layer;
}

int AgentApp::main(int argc, char** argv, const QList<BuiltInModule>& modules)
{
    // A refused system ends here; until then the termination signals keep their default actions, so that an
    // alert no one sees still ends on SIGTERM.
    SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program::agent, argc, argv);
    // Before any thread of the agent exists, so that every thread inherits the mask and the signals wait for the
    // main loop.
    platform::TerminationSignals::block();
    // A connection whose other end went away (the X server dropping the switcher's own connection, a peer that
    // quit) fails its write with EPIPE, which the connection handles; SIGPIPE would end the agent. Programs the agent
    // starts get the default back.
    std::signal(SIGPIPE, SIG_IGN);
    ApplicationIdentity::setProcessBundleIdentifier(PreferencesRequest::rerurBundleID);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvelle"));
    QApplication::setApplicationVersion(BundleVersion::current().version);
    QApplication::setDesktopFileName(PreferencesRequest::rerurBundleID);
    QApplication::setWindowIcon(AgentImages::applicationIcon());
    // The agent lives in the background; its windows come and go.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second agent brings the first forward and ends, having rotated no key and built nothing.
    if (SuiteBus::isRunning(PreferencesRequest::rerurBundleID)) {
        qCInfo(lcShell).noquote() << QStringLiteral("outro agente já está em execução; ele é trazido à frente");
        // Ending only once the first agent answered: it refuses a caller already gone from the bus. No window
        // exists yet, so the wait holds nothing up.
        SuiteBus::activateAndAwait(PreferencesRequest::rerurBundleID, std::chrono::seconds(10), &application,
                                   [](bool) { QCoreApplication::exit(0); });
        return QApplication::exec();
    }

    // The paint module's page checks its record against what this process can write. Probing loads every image
    // plugin and codec library, which then stay for the agent's life: it runs at the first question, and on the
    // I/O pool as soon as the status menu opens, ahead of the preferences window.
    paint::ImageEncoders::setSystemProbe([] { return image::ImageFormatSupport::probedEncoders(); });
    // A program of the suite killed with a file dialog's stand-ins made left them; no window waits yet.
    (void)ui::SuiteFileDialog::removeLeftStandIns(QDir::tempPath());
    int status = 0;
    {
        auto layer = x11WindowLayer();
        if (!layer) {
            qCCritical(lcShell).noquote() << QStringLiteral("sem conexão com o servidor de janelas; o agente termina");
            return 1;
        }
        AppDelegate::Services services = AppDelegate::Services::production([layer = *layer] { return layer; }, modules);
        services.aheadOfPreferences = [] {
            (void)runIo([](std::stop_token) { (void)paint::ImageEncoders::system(); });
        };
        AppDelegate delegate(std::move(services));
        delegate.setActivationPolicy(AppDelegate::ActivationPolicy::accessory);
        QObject::connect(&delegate, &AppDelegate::terminated, &application, [] { QCoreApplication::exit(0); });
        QObject::connect(&delegate, &AppDelegate::lostToRunningInstance, &application, [] {
            flushBus();
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, &delegate, [&delegate] {
            delegate.applicationDidFinishLaunching();
            // The start's passing allocations (module construction, the first window listing, parsed tables) leave
            // free pages all through the heap, and its code pages from all through the program stay mapped; the agent
            // then idles for hours, so both go back to the system once.
            QTimer::singleShot(kStartSettles, [] {
                ::malloc_trim(0);
                (void)StartPages::release();
            });
        });
        status = QApplication::exec();
    }
    // The encoder probe, or a read a module started, may still run on a pool: the application and the statics (a
    // codec library's among them) must outlive it, or quitting right after the status menu opened crashes.
    return finishPoolJobsBeforeExit(status);
}

}  // namespace qv::agent
