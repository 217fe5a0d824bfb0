// The details table's presses and drags as the X server delivers them: xdotool moves the real pointer, so that
// the table's pointer grab and the drag's own grab and nested loop run as they do for a user.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ListTableModel.h"
#include "ExplorerApp/ListTableViews.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/FakeFileSystem.h"

namespace {

using qv::explorer::ListColumn;
using qv::explorerapp::ListCellDelegate;
using qv::explorerapp::ListViewController;
using qv::test::waitUntil;

/// A window beside the listing that takes any drop of files and keeps what it got.
class DropRecorder final : public QWidget {
public:
    DropRecorder()
    {
        setObjectName(QStringLiteral("test.dropRecorder"));
        setAcceptDrops(true);
        setMinimumSize(200, 300);
    }
    QList<QUrl> urls;
    Qt::DropActions offered;
    bool entered = false;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        entered = true;
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        urls = event->mimeData()->urls();
        offered = event->possibleActions();
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
};

/// The listing and the drop window in one top-level window, shown and active on the test session's display.
struct SessionBench {
    std::shared_ptr<qv::explorer::FakeFileSystem> fs = std::make_shared<qv::explorer::FakeFileSystem>();
    QWidget window;
    ListViewController* list = nullptr;
    DropRecorder* target = new DropRecorder;
    /// The xdotool script running now: the test keeps handling events while it runs, since a drag's nested loop
    /// waits for the release the script sends.
    QProcess script;

    SessionBench()
    {
        for (const char* name : {"a.txt", "b\nlinha.txt", "c.txt", "d.txt"})
            fs->add(QStringLiteral("/f/") + QString::fromUtf8(name), false, 1);
        ListViewController::Services services;
        services.fs = fs;
        list = new ListViewController(std::move(services));
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(list, 1);
        layout->addWidget(target);
        window.resize(900, 400);
    }
    ~SessionBench()
    {
        if (script.state() != QProcess::NotRunning) {
            script.kill();
            script.waitForFinished(5000);
        }
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    bool open()
    {
        QSignalSpy adopted(list, &ListViewController::listingAdopted);
        list->show(QStringLiteral("/f"));
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, 10000) && waitUntil([&] { return !adopted.isEmpty(); });
    }
    QPoint global(QPoint inViewport) const { return list->table()->viewport()->mapToGlobal(inViewport); }
    QPoint nameOf(qsizetype entry) const
    {
        const QRect cell = list->table()->visualRect(list->model()->index(
            int(list->rows().row(entry)), list->model()->section(ListColumn::name)));
        const QRect text = ListCellDelegate::nameLayout(cell, false).text;
        return global(QPoint(text.left() + 4, text.center().y()));
    }
    QPoint besideRow(qsizetype entry) const
    {
        return global(list->table()->visualRect(list->model()->index(int(list->rows().row(entry)),
                                                                     list->model()->section(ListColumn::size)))
                          .center());
    }
    /// Runs an xdotool script (words separated by spaces) without blocking this thread; true once it ended well.
    bool drive(const QStringList& words)
    {
        script.start(QStringLiteral("xdotool"), words);
        return script.waitForStarted(10000)
               && waitUntil([&] { return script.state() == QProcess::NotRunning; })
               && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }
};

QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// A press on the name of the only selected item that moves on becomes a drag of the selected files, offered for
// copy, move and the explorer's own choice (link); the drop window gets them, and the press neither opens nor
// renames.
TEST(ListTableSession, ADragFromANameCarriesTheSelectedFilesAndNeverRenames)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    SessionBench bench;
    ASSERT_TRUE(bench.open());
    bench.list->setClickToRenameInterval(0);
    bench.list->select(1, false);
    bench.list->select(2, true);
    ASSERT_EQ(bench.list->selectedPaths().size(), 2);
    QSignalSpy opened(bench.list, &ListViewController::openRequested);
    const QPoint from = bench.nameOf(1);
    const QPoint to = bench.target->mapToGlobal(bench.target->rect().center());
    // Small real steps past the drag distance, then over the drop window, where a few more moves let the target
    // answer before the release.
    QString text = QStringLiteral("mousemove %1 %2 sleep 0.1 mousedown 1").arg(from.x()).arg(from.y());
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral(" mousemove_relative -- 3 0 sleep 0.02");
    text += QStringLiteral(" mousemove %1 %2 sleep 0.2").arg(to.x()).arg(to.y());
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral(" mousemove_relative -- 1 0 sleep 0.1 mousemove_relative -- -1 0 sleep 0.1");
    text += QStringLiteral(" mouseup 1");
    ASSERT_TRUE(bench.drive(words(text)));
    ASSERT_TRUE(waitUntil([&] { return !bench.target->urls.isEmpty(); }));
    ASSERT_EQ(bench.target->urls.size(), 2);
    EXPECT_EQ(bench.target->urls[0].toEncoded(), QByteArray("file:///f/b%0Alinha.txt"));
    EXPECT_EQ(bench.target->urls[1].toEncoded(), QByteArray("file:///f/c.txt"));
    EXPECT_TRUE(bench.target->offered & Qt::CopyAction);
    EXPECT_TRUE(bench.target->offered & Qt::MoveAction);
    EXPECT_TRUE(bench.target->offered & Qt::LinkAction);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bench.list->isClickToRenamePending());
    EXPECT_FALSE(bench.list->isRenaming());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(bench.list->selectedPaths().size(), 2) << "the dragged selection stays";
}

// A press beside the rows' names that moves on draws a marquee through the pointer's grab; its release ends it.
// A plain click on the name of the only selected item then renames it once the interval has passed.
TEST(ListTableSession, AMarqueeAndAClickToRenameThroughTheServer)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::onXDisplay());
    SessionBench bench;
    ASSERT_TRUE(bench.open());
    const QPoint from = bench.besideRow(0);
    const QPoint to = bench.besideRow(2);
    QString text = QStringLiteral("mousemove %1 %2 sleep 0.1 mousedown 1").arg(from.x()).arg(from.y());
    for (int y = from.y() + 3; y < to.y(); y += 3)
        text += QStringLiteral(" mousemove %1 %2 sleep 0.01").arg(from.x()).arg(y);
    text += QStringLiteral(" mousemove %1 %2 sleep 0.1 mouseup 1").arg(to.x()).arg(to.y());
    ASSERT_TRUE(bench.drive(words(text)));
    ASSERT_TRUE(waitUntil([&] { return !bench.list->isMarqueeActive() && bench.list->selectedPaths().size() == 3; }));
    EXPECT_EQ(bench.list->selectedPaths(), (QStringList{QStringLiteral("/f/a.txt"), QStringLiteral("/f/b\nlinha.txt"),
                                                        QStringLiteral("/f/c.txt")}));
    EXPECT_EQ(bench.list->marqueeOverlay(), nullptr);

    bench.list->select(3, false);
    bench.list->setClickToRenameInterval(0);
    const QPoint name = bench.nameOf(3);
    ASSERT_TRUE(bench.drive(words(QStringLiteral("mousemove %1 %2 sleep 0.1 click 1").arg(name.x()).arg(name.y()))));
    ASSERT_TRUE(waitUntil([&] { return bench.list->isRenaming(); }));
    EXPECT_EQ(bench.list->renameField()->selectedText(), QStringLiteral("d"));
}

}  // namespace
