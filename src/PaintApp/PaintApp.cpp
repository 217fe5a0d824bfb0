#include "PaintApp/PaintApp.h"

#include <thread>

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>

#include "ImageFormats/ImageFormatSupport.h"
#include "PaintApp/OpeningReadAhead.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintCore/ImageEncoders.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/DocumentApplicationRun.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"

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
    prepareDocumentApplication(identifier, argc, argv);
    // From here, once the termination signals are held for the main loop and before the threads the application
    // object starts: the picture named first is read and decoded beside everything the window waits for.
    LaunchPrefetch::startFor(argc, argv);

    // The session bus's connection (its socket, authentication and greeting) is made while the application object
    // connects to the display, so that claiming the program's name waits for one answer only.
    std::thread busConnecting([] { (void)QDBusConnection::sessionBus().isConnected(); });
    QApplication application(argc, argv);
    busConnecting.join();
    nameDocumentApplication(QStringLiteral("Quorvelle Paint"), identifier);
    // Asked on the I/O pool once the launch is over (the delegate's `afterLaunch`).
    paint::ImageEncoders::setSystemProbe([] { return image::ImageFormatSupport::probedEncoders(); });
    const int status = runDocumentApplication(
        application, FileNameCodec::arguments(argc, argv, 1), identifier, SatelliteModuleID::paint,
        [] { qCCritical(lcPaint).noquote() << QStringLiteral("paint sem nome no barramento de sessão"); }, g_delegate);
    // A picture named at launch may still be decoding when a quit comes first.
    OpeningReadAhead::abandonLaunched();
    // Nor may a read or decode of the window's still run while the statics it uses are destroyed.
    return finishPoolJobsBeforeExit(status);
}

}  // namespace qv::paintapp
