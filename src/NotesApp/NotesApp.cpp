#include "NotesApp/NotesApp.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "NotesApp/InstanceHandOver.h"
#include "NotesApp/NotesAppDelegate.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/DocumentApplicationRun.h"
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
    // Until the suite's language is read, numbers and Qt's own texts follow the program's languages.
    L::applyLocale();
    SystemRequirementAlert::refuseUnsupportedSystem(SystemRequirement::Program::documentApplication, argc, argv);
    ApplicationIdentity::setProcessBundleIdentifier(InstanceHandOver::bundleIdentifier);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvelle Notes"));
    QApplication::setDesktopFileName(InstanceHandOver::bundleIdentifier);
    QApplication::setQuitOnLastWindowClosed(false);
    return runDocumentApplication(
        application, FileNameCodec::arguments(argc, argv, 1), InstanceHandOver::bundleIdentifier,
        SatelliteModuleID::notes,
        [] { qCCritical(lcNotes).noquote() << QStringLiteral("editor sem nome no barramento de sessão"); }, g_delegate);
}

}  // namespace qv::notesapp
