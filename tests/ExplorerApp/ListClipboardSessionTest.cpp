// The listing's cut, copy and paste over the session's X11 clipboard (the lock "x11-clipboard").

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ListCommandTestSupport.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::ClipboardState;
using qv::explorer::CommandID;
using qv::explorerapp::ListViewController;
using qv::test::ListCommandBench;

/// Two windows' listings over one file system, each with its own runner.
struct TwoWindows {
    ListCommandBench first;
    ListCommandBench second;
    TwoWindows()
    {
        second.fs = first.fs;
        // The second listing reads the same file system as the first.
        ListViewController::Services services;
        services.fs = first.fs;
        second.tester.reset();
        second.list = std::make_unique<ListViewController>(std::move(services));
        second.tester = std::make_unique<QAbstractItemModelTester>(
            second.list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (const char* path : {"/a/x.txt", "/a/y.txt", "/b/keep.txt", "/c/other.txt"})
            first.fs->add(QString::fromLatin1(path), false, 1);
        first.withRunner();
        second.withRunner();
        EXPECT_TRUE(first.showAndWait(QStringLiteral("/a")));
        EXPECT_TRUE(second.showAndWait(QStringLiteral("/b")));
    }
    /// Waits until the second listing's mirror has read what is on the clipboard now.
    bool secondSees(const ClipboardState& state)
    {
        return qv::test::waitUntil([&] { return second.list->mirror()->read() == state; });
    }
    bool pasteInSecond(const QString& folder)
    {
        QSignalSpy finished(second.list.get(), &ListViewController::pasteFinished);
        second.list->paste(folder);
        return qv::test::waitUntil([&] { return !finished.isEmpty(); });
    }
};

TEST(ListClipboardSession, ACutPastedInAnotherWindowMovesAndTheFirstStopsDimming)
{
    TwoWindows windows;
    windows.first.selectNames({QStringLiteral("x.txt")});
    windows.first.list->perform(CommandID::cut);
    ASSERT_EQ(windows.first.list->clipboard().mode(), ClipboardMode::cut);
    ASSERT_TRUE(windows.first.list->clipboard().isDimmed(QStringLiteral("/a/x.txt")));
    ASSERT_TRUE(windows.secondSees(windows.first.list->clipboard()));
    ASSERT_TRUE(windows.pasteInSecond(QStringLiteral("/b")));
    EXPECT_TRUE(windows.first.fs->exists(QStringLiteral("/b/x.txt")));
    EXPECT_FALSE(windows.first.fs->exists(QStringLiteral("/a/x.txt")));
    EXPECT_TRUE(windows.first.list->clipboard().isEmpty());
    EXPECT_FALSE(windows.first.list->clipboard().isDimmed(QStringLiteral("/a/x.txt")));
    EXPECT_TRUE(windows.second.list->clipboard().isEmpty());
    // Nobody wrote meanwhile: the used-up cut left the clipboard empty.
    EXPECT_TRUE(qv::test::waitUntil([&] { return !windows.second.list->mirror()->read(); }));
}

TEST(ListClipboardSession, CancellingWithACopyAndNoCutOnTheClipboardChangesNothing)
{
    TwoWindows windows;
    // A copy, and no cut on the clipboard: nothing changes.
    windows.first.selectNames({QStringLiteral("y.txt")});
    windows.first.list->perform(CommandID::copy);
    const ClipboardState copied = windows.first.list->clipboard();
    ASSERT_TRUE(windows.secondSees(copied));
    QSignalSpy state(windows.first.list.get(), &ListViewController::commandStateChanged);
    windows.first.list->cancelPendingCut();
    EXPECT_EQ(windows.first.list->clipboard(), copied);
    EXPECT_TRUE(state.isEmpty());

}

}  // namespace
