// The command context over the test session's clipboard.
#include <QProcess>
#include <QUrl>

#include "Common/SessionDisplay.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerWindowTestSupport.h"
#include "PlatformX11/X11SelectionReader.h"

namespace qv::explorerapp::test {
namespace {

// Another program's copy moves the clipboard's change count: the next context update, with no activation, reads the
// clipboard again and turns clipboard content on.
TEST(ExplorerContextClipboardTest, anotherProgramsCopyTurnsClipboardContentOnAtTheNextUpdate)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    const QString copied = bench.file(QStringLiteral("copiada ç\nlinha"));
    auto services = bench.services();
    services.clipboardReader = PasteboardMirror::sharedReader();
    ASSERT_TRUE(services.clipboardReader);
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("destino")), {}, false,
                                        ExplorerWindowMode::browse);
    controller.updateCommandContext();
    ASSERT_TRUE(controller.commandContext());
    const quint64 before = services.clipboardReader->changeCount();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(QUrl::fromLocalFile(copied).toEncoded() + "\r\n");
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != before; }));

    controller.updateCommandContext();
    ASSERT_TRUE(waitUntil([&] { return controller.commandContext()->clipboardHasContent; }));
    xclip.kill();
    xclip.waitForFinished();
}

}  // namespace
}  // namespace qv::explorerapp::test
