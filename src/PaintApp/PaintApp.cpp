#include "PaintApp/PaintApp.h"

#include <QApplication>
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

    QApplication application(argc, argv);
    nameDocumentApplication(QStringLiteral("Quorvelle Paint"), identifier);
    // Asking loads every image plugin and codec library: on the I/O pool while the window is made, so that the
    // first frame does not wait for it; the first to need the answer before then waits for the probe.
    paint::ImageEncoders::setSystemProbe([] { return image::ImageFormatSupport::probedEncoders(); });
    auto probing = runIo([](std::stop_token) { (void)paint::ImageEncoders::system(); });
    const int status = runDocumentApplication(
        application, FileNameCodec::arguments(argc, argv, 1), identifier, SatelliteModuleID::paint,
        [] { qCCritical(lcPaint).noquote() << QStringLiteral("paint sem nome no barramento de sessão"); }, g_delegate);
    // A second launch hands its files over and ends at once: no plugin may still be loading while the process
    // comes down.
    QFuture<void> probed = probing.future();
    probed.waitForFinished();
    // A picture named at launch may still be decoding when a quit comes first.
    OpeningReadAhead::abandonLaunched();
    // Nor may a read or decode of the window's still run while the statics it uses are destroyed.
    return finishPoolJobsBeforeExit(status);
}

}  // namespace qv::paintapp
