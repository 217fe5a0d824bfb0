#include "ExplorerApp/ExplorerApp.h"

#include <QApplication>
#include <QPointer>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "PaintCore/ImageEncoders.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/DocumentApplicationRun.h"

namespace qv::explorerapp {

namespace {

QPointer<ExplorerAppDelegate> g_delegate;

}  // namespace

ExplorerAppDelegate* ExplorerApp::delegate()
{
    return g_delegate;
}

int ExplorerApp::main(int argc, char** argv)
{
    const QString identifier = ExplorerAppDelegate::bundleIdentifier;
    prepareDocumentApplication(identifier, argc, argv);

    QApplication application(argc, argv);
    nameDocumentApplication(QStringLiteral("Quorvelle Explorer"), identifier);
    // The explorer writes new images: it saves only in the formats this system can encode. Asked at the first
    // question, or on the I/O pool once the first windows stand (`afterLaunch`), not before the first frame.
    paint::ImageEncoders::setSystemProbe([] { return image::ImageFormatSupport::probedEncoders(); });
    // A termination signal quits as the bus's Quit() does.
    platform::TerminationSignals::routeToTerminate([] {
        if (g_delegate)
            g_delegate->terminate();
    });
    const int status = runDocumentApplication(
        application, FileNameCodec::arguments(argc, argv, 1), identifier, SatelliteModuleID::explorer,
        [] { qCCritical(lcExplorer).noquote() << QStringLiteral("explorer sem nome no barramento de sessão"); },
        g_delegate);
    // Reads still running on the pools would outlive the statics they use; a read that hangs (a dead network mount)
    // does not hold the quit.
    return finishPoolJobsBeforeExit(status);
}

}  // namespace qv::explorerapp
