// The explorer window and the X11 clipboard of the test session.
#include <QFile>
#include <QProcess>
#include <QUrl>

#include "Common/SessionDisplay.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PreviewPanel.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerWindowTestSupport.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

// Files copied by another program make Paste available once the window becomes active.
TEST(ExplorerWindowClipboardTest, copyByAnotherProgramMakesPasteAvailableWhenTheWindowBecomesActive)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    const QString copied = bench.file(QStringLiteral("copiada ç"));
    auto services = bench.services();
    services.clipboardReader = PasteboardMirror::sharedReader();
    ASSERT_TRUE(services.clipboardReader);
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("destino")), {}, false,
                                        ExplorerWindowMode::browse);
    const quint64 before = services.clipboardReader->changeCount();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"),
                                          QStringLiteral("text/uri-list"), QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(QUrl::fromLocalFile(copied).toEncoded() + "\r\n");
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != before; }));

    controller.window()->makeKeyAndOrderFront();
    ASSERT_TRUE(waitUntil([&] { return controller.clipboardHasContent(); }));
    EXPECT_TRUE(controller.validate(explorer::CommandID::paste));
    xclip.kill();
    xclip.waitForFinished();
}

}  // namespace
}  // namespace qv::explorerapp::test
