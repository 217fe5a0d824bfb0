#include "NotesApp/NotesApp.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

#include "NotesApp/InstanceHandOver.h"
#include "NotesApp/NotesAppDelegate.h"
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
#include "QuorvelleCoreUI/QuietLaunch.h"
#include "QuorvelleCoreUI/SystemRequirementAlert.h"

namespace qv::notesapp {

namespace {

QPointer<NotesAppDelegate> g_delegate;

}  // namespace

NotesAppDelegate* NotesApp::delegate()
{
    return g_delegate;
}

int NotesApp::main(int argc, char** argv)
{
    // Before any thread exists, so that every thread inherits the mask and the signals wait for the main loop.
    platform::TerminationSignals::block();
    // The agent writes the suite language into the editor's own domain; every text, the refusal's included,
    // follows it.
    L::setApplicationLanguages(SatelliteLanguage::stored(*UserDefaults::open(InstanceHandOver::bundleIdentifier)));
    SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program::documentApplication, argc, argv);
    ApplicationIdentity::setProcessBundleIdentifier(InstanceHandOver::bundleIdentifier);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvelle Notes"));
    QApplication::setDesktopFileName(InstanceHandOver::bundleIdentifier);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments().mid(1);
    const QStringList paths = InstanceHandOver::documentPaths(arguments, QDir::currentPath());

    ApplicationIdentity identity(InstanceHandOver::bundleIdentifier);
    if (const auto claimed = identity.claim(); !claimed) {
        if (claimed.error() == ApplicationIdentity::ClaimError::alreadyRunning)
            return InstanceHandOver::forward(InstanceHandOver::bundleIdentifier, paths) ? 0 : 1;
        // Without the bus the editor still works; it is only not found by a second launch or the agent.
        qCCritical(lcNotes).noquote() << QStringLiteral("editor sem nome no barramento de sessão");
    }

    const RerurPreferences rerur = RerurPreferences::stored(KeyValueStore::rerur());
    SatelliteDockPresence::apply(rerur.keepsInDock(SatelliteModuleID::notes), application);

    QuietLaunchFilter quietLaunch;
    if (!QuietLaunchFilter::launchActivates())
        application.installEventFilter(&quietLaunch);

    NotesAppDelegate delegate(NotesAppDelegate::defaultEnvironment());
    g_delegate = &delegate;
    QObject::connect(&delegate, &NotesAppDelegate::launchFinished, &application,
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

}  // namespace qv::notesapp
