#include "PaintApp/PaintApp.h"

#include <QApplication>
#include <QDir>
#include <QPointer>

#include "ImageFormats/ImageFormatSupport.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintCore/ImageEncoders.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"
#include "QuorvelleCoreUI/QuietLaunch.h"
#include "QuorvelleCoreUI/SystemRequirementAlert.h"

namespace qv::paintapp {

namespace {

QPointer<PaintAppDelegate> g_delegate;

}  // namespace

PaintAppDelegate* PaintApp::delegate()
{
    return g_delegate;
}

int PaintApp::main(int argc, char** argv)
{
    const QString identifier = PaintAppDelegate::bundleIdentifier;
    // Before any thread exists, so that every thread inherits the mask and the signals wait for the main loop.
    platform::TerminationSignals::block();
    L::setApplicationLanguages(SatelliteLanguage::stored(*UserDefaults::open(identifier)));
    SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program::documentApplication, argc, argv);
    ApplicationIdentity::setProcessBundleIdentifier(identifier);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvelle Paint"));
    QApplication::setDesktopFileName(identifier);
    QApplication::setQuitOnLastWindowClosed(false);
    paint::ImageEncoders::setSystem(image::ImageFormatSupport::probedEncoders());
    const QStringList arguments = QApplication::arguments().mid(1);
    const QStringList paths = InstanceHandOver::documentPaths(arguments, QDir::currentPath());

    ApplicationIdentity identity(identifier);
    if (const auto claimed = identity.claim(); !claimed) {
        if (claimed.error() == ApplicationIdentity::ClaimError::alreadyRunning)
            return InstanceHandOver::forward(identifier, paths) ? 0 : 1;
        // Without the bus the program still works; it is only not found by a second launch or the agent.
        qCCritical(lcPaint).noquote() << QStringLiteral("paint sem nome no barramento de sessão");
    }

    const RerurPreferences rerur = RerurPreferences::stored(KeyValueStore::rerur());
    SatelliteDockPresence::apply(rerur.keepsInDock(SatelliteModuleID::paint), application);

    QuietLaunchFilter quietLaunch;
    if (!QuietLaunchFilter::launchActivates())
        application.installEventFilter(&quietLaunch);

    PaintAppDelegate delegate(PaintAppDelegate::defaultEnvironment());
    g_delegate = &delegate;
    QObject::connect(&delegate, &PaintAppDelegate::launchFinished, &application,
                     [&] { application.removeEventFilter(&quietLaunch); });
    QObject::connect(&identity, &ApplicationIdentity::openRequested, &delegate,
                     [&](const QStringList& requested) { delegate.open(requested); });
    QObject::connect(&identity, &ApplicationIdentity::activateRequested, &delegate, [&] { delegate.handleReopen(); });
    QObject::connect(&identity, &ApplicationIdentity::quitRequested, &delegate, [&] { delegate.terminate(); });
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &delegate, [&] {
        if (delegate.shouldTerminateAfterLastWindowClosed())
            delegate.terminate();
    });

    delegate.open(paths);
    delegate.applicationDidFinishLaunching(arguments);
    const int status = QApplication::exec();
    g_delegate = nullptr;
    return status;
}

}  // namespace qv::paintapp
