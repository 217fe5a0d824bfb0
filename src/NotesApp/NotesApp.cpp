#include "NotesApp/NotesApp.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "NotesApp/InstanceHandOver.h"
#include "NotesApp/NotesAppDelegate.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/DocumentApplicationRun.h"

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
    prepareDocumentApplication(InstanceHandOver::bundleIdentifier, argc, argv);

    QApplication application(argc, argv);
    nameDocumentApplication(QStringLiteral("Quorvelle Notes"), InstanceHandOver::bundleIdentifier);
    return runDocumentApplication(
        application, FileNameCodec::arguments(argc, argv, 1), InstanceHandOver::bundleIdentifier,
        SatelliteModuleID::notes,
        [] { qCCritical(lcNotes).noquote() << QStringLiteral("editor sem nome no barramento de sessão"); }, g_delegate);
}

}  // namespace qv::notesapp
