// A menu opened in the key window after another program copied files offers Paste at once.
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QUrl>

#include "Common/SessionDisplay.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerWindowTestSupport.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp::test {
namespace {

TEST(ExplorerWindowMenuSessionTest, pasteIsEnabledWhenAMenuOpensAfterAnotherProgramsCopy)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    const QString copied = bench.file(QStringLiteral("copiada por outro ç"));
    auto services = bench.services();
    services.clipboardReader = PasteboardMirror::sharedReader();
    ASSERT_TRUE(services.clipboardReader);
    // The clipboard starts with text of our own, which is no file to paste.
    const quint64 start = services.clipboardReader->changeCount();
    QGuiApplication::clipboard()->setText(QStringLiteral("só texto"));
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != start; }));
    ExplorerWindowController controller(services, bench.folder(QStringLiteral("destino")), {}, false,
                                        ExplorerWindowMode::browse);
    controller.window()->makeKeyAndOrderFront();
    ASSERT_TRUE(waitUntil([&] { return TabbedWindow::keyWindow() == controller.window(); }));
    ASSERT_FALSE(controller.clipboardHasContent());
    const quint64 count = services.clipboardReader->changeCount();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                 QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(QUrl::fromLocalFile(copied).toEncoded() + "\r\n");
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return services.clipboardReader->changeCount() != count; }));

    // No activation, no selection change: only the menu opening.
    QMenu menu(controller.window());
    menu.addAction(QStringLiteral("Colar"));
    menu.popup(controller.window()->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(waitUntil([&] { return controller.clipboardHasContent(); }));
    EXPECT_TRUE(controller.validate(explorer::CommandID::paste));
    menu.close();
    xclip.kill();
    xclip.waitForFinished();
}

}  // namespace
}  // namespace qv::explorerapp::test
