// The tree's Copy Path over the test session's clipboard: the shell-quoted path reaches other programs and the
// listing's cut marks go.
#include <QProcess>

#include "Common/SessionDisplay.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/PathClipboard.h"
#include "ExplorerWindowTestSupport.h"

namespace qv::explorerapp::test {
namespace {

TEST(ExplorerTreeClipboardTest, copyPathOfANameWithQuotesPutsTheQuotedPathOnTheClipboardAndClearsTheCutMarks)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    ExplorerWindowBench bench;
    const QString quoted = bench.folder(QStringLiteral("it's \"ção\"\nlinha"));
    const QString cut = bench.folder(QStringLiteral("cortada"));
    ExplorerWindowController controller(bench.services(), bench.root.path(), {}, false, ExplorerWindowMode::browse);
    ASSERT_TRUE(waitUntil([&] { return controller.list()->hasLoaded(); }));

    controller.performTreeMenu(explorer::CommandID::cut, cut);
    ASSERT_TRUE(controller.list()->clipboard().isDimmed(cut));
    controller.performTreeMenu(explorer::CommandID::copyPath, quoted);
    EXPECT_TRUE(controller.list()->clipboard().isEmpty());
    EXPECT_FALSE(controller.list()->clipboard().isDimmed(cut));

    // Read by another program while this one owns the clipboard (its loop answers the request).
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(xclip.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return xclip.state() == QProcess::NotRunning; }));
    const QString expected = explorer::PathClipboard::text({quoted});
    EXPECT_EQ(QString::fromUtf8(xclip.readAllStandardOutput()), expected);
    EXPECT_TRUE(expected.startsWith(u'\'') && expected.contains(QStringLiteral("it'\\''s"))) << expected.toStdString();
}

}  // namespace
}  // namespace qv::explorerapp::test
