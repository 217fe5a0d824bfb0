// The explorer window on the test session's display and clipboard.
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QProcess>
#include <QUrl>

#include "Common/SessionDisplay.h"
#include "Common/TestPaths.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/StatusBarView.h"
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

// A group window with two tabs over a fixture folder, kept as a picture beside the build.
TEST(ExplorerWindowSessionTest, groupWindowWithTwoTabs)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    for (const char* name : {"Relatório ç.txt", "foto.png", "Notas"})
        bench.file(QStringLiteral("fixture/%1").arg(QString::fromUtf8(name)));
    bench.folder(QStringLiteral("fixture/Pasta"));
    explorer::ExplorerSettings settings;
    settings.showsPreview = true;
    auto first = bench.make(bench.path(QStringLiteral("fixture")), ExplorerWindowMode::browse, settings);
    auto second = bench.make(bench.path(QStringLiteral("fixture/Pasta")), ExplorerWindowMode::browse, settings, true);
    first->window()->addTabbedWindow(second->window(), TabbedWindow::Ordering::above);
    first->showWindow(true);
    first->window()->orderFront();
    ASSERT_TRUE(waitUntil([&] { return first->list()->entries().size() == 4 && !first->list()->messageKey(); }));
    QWidget* group = first->window()->tabGroup();
    ASSERT_TRUE(waitUntil([&] { return group->isVisible() && group->isActiveWindow(); }));
    EXPECT_TRUE(first->statusBar()->text().startsWith(QStringLiteral("4"))) << first->statusBar()->text().toStdString();
    group->repaint();
    EXPECT_EQ(first->window()->tabbedWindows().size(), 2);
    const QPixmap shot = group->screen()->grabWindow(group->winId());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(qv::test::buildPath(u"explorer-window-two-tabs.png")));
}

}  // namespace
}  // namespace qv::explorerapp::test
