#pragma once

// The navigation tree's tests: a window's tree over the in-memory file system, with a home folder, a volume, a
// trash and favorites, and the waits its asynchronous parts need.
#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/ExplorerOutlineView.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerApp/TreeOutlineModel.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"

namespace qv::test {

inline QString treeText(const char* text)
{
    return QString::fromUtf8(text);
}

/// A folder whose name has accents and a line feed.
inline const QString kTreeOddFolder = treeText("/home/u/docs/Ré\nsumé");

class TreeBench : public ::testing::Test {
protected:
    using TreeNode = explorer::TreeNode;
    using TreeSection = explorer::TreeSection;
    using TreeViewController = explorerapp::TreeViewController;

    TreeBench()
    {
        for (const char* folder : {"/home/u/Desktop", "/home/u/Documents", "/home/u/docs/b", "/media/u/Stick/a",
                                   "/home/u/.local/share/Trash/files", "/home/u/docs/explorer.tree.favorites"})
            m_fs->add(treeText(folder), true);
        m_fs->add(kTreeOddFolder, true);
        m_fs->add(treeText("/home/u/docs/.hidden"), true, 0, true);
        m_fs->setHomePaths({treeText("/home/u")});
        m_fs->setVolumePaths({treeText("/media/u/Stick")});
    }

    void start(explorer::ExplorerSettings settings = {})
    {
        m_model = std::make_unique<explorer::TreeModel>(
            m_fs, treeText("Box"), m_preferences, &m_recents, settings,
            [this](const QString& path) { return m_localized ? m_localized(path) : std::optional<QString>(); },
            treeText("/home/u/.local/share/Trash/files"),
            treeText("/home/u"), [this] { return m_now; });
        ASSERT_TRUE(waitUntil([&] { return m_model->loaded().isFinished(); }));
        m_tree = std::make_unique<TreeViewController>(m_model.get(), m_fs);
        m_tester = std::make_unique<QAbstractItemModelTester>(m_tree->outline(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
        m_tree->resize(300, 600);
        reload();
    }

    void reload()
    {
        QSignalSpy done(m_tree.get(), &TreeViewController::rootsReloaded);
        m_tree->reloadRoots();
        ASSERT_TRUE(waitUntil([&] { return done.count() > 0; }));
    }

    TreeNode::Ptr root(TreeSection section) const
    {
        for (const TreeNode::Ptr& node : m_tree->roots())
            if (node->section() == section)
                return node;
        return nullptr;
    }

    static TreeNode::Ptr childTitled(const TreeNode::Ptr& node, const QString& title)
    {
        if (node)
            for (const TreeNode::Ptr& child : node->children().value_or(QList<TreeNode::Ptr>()))
                if (child->title() == title)
                    return child;
        return nullptr;
    }

    TreeNode::Ptr loadedFolder(const TreeNode::Ptr& node)
    {
        QSignalSpy loaded(m_tree.get(), &TreeViewController::childrenLoaded);
        m_tree->loadAndExpand(node);
        EXPECT_TRUE(waitUntil([&] {
            // Another read of the same folder can report first; the row is open once this one ended.
            for (const QList<QVariant>& args : loaded)
                if (args.first().value<TreeNode::Ptr>() == node && m_tree->isExpanded(node))
                    return true;
            return false;
        }));
        return node;
    }

    TreeNode::Ptr home()
    {
        const TreeNode::Ptr locations = root(TreeSection::locations);
        for (const TreeNode::Ptr& child : locations->children().value_or(QList<TreeNode::Ptr>()))
            if (child->url() == treeText("/home/u"))
                return child;
        return nullptr;
    }

    void revealAndWait(const QString& url)
    {
        QSignalSpy finished(m_tree.get(), &TreeViewController::revealFinished);
        m_tree->reveal(url);
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    }

    QString selectedURL() const
    {
        const TreeNode::Ptr node = m_tree->selectedNode();
        return node ? m_tree->navigationURL(*node).value_or(QString()) : QString();
    }

    /// The first loaded node showing the folder.
    TreeNode::Ptr nodeAt(const QString& url) const
    {
        const QList<TreeNode::Ptr> nodes = m_tree->nodesAt(url);
        return nodes.isEmpty() ? nullptr : nodes.first();
    }

    QModelIndex indexOf(const TreeNode::Ptr& node) const { return m_tree->outline()->indexOf(node.get()); }

    std::shared_ptr<explorer::FakeFileSystem> m_fs = std::make_shared<explorer::FakeFileSystem>();
    std::shared_ptr<InProcessPreferences> m_preferences = std::make_shared<InProcessPreferences>();
    explorer::RecentsStore m_recents{m_preferences};
    SteadyClock::time_point m_now{std::chrono::seconds(100)};
    std::unique_ptr<explorer::TreeModel> m_model;
    std::unique_ptr<TreeViewController> m_tree;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    /// The folders' localized names; none: every folder shows its own name.
    std::function<std::optional<QString>(const QString&)> m_localized;
};

/// The tree with its watch on a clock and a schedule of the test's own.
class TreeWatchingBench : public TreeBench {
protected:
    void startWatching(QStringList remote = {})
    {
        start();
        TreeViewController::WatchSources sources;
        sources.now = [this] { return m_watchClock; };
        sources.schedule = [this](double, std::function<void()> action) { m_scheduled.append(std::move(action)); };
        sources.remoteMounts = [remote] { return remote; };
        m_tree->setWatchSources(std::move(sources));
    }

    /// The clock passes the window and every delayed run due runs; none runs when nothing was signalled.
    void runScheduled()
    {
        m_watchClock += 1.0;
        const QList<std::function<void()>> due = std::exchange(m_scheduled, {});
        for (const auto& action : due)
            action();
    }

    /// Runs what is due and waits for the plan it computes.
    bool runScheduledAndWait()
    {
        QSignalSpy finished(m_tree.get(), &TreeViewController::watchPlanFinished);
        runScheduled();
        return waitUntil([&] { return !finished.isEmpty(); });
    }

    double m_watchClock = 0;
    QList<std::function<void()>> m_scheduled;
};

/// The tree with the window's operation runner over the same file system, its alerts recorded.
class TreeRunnerBench : public TreeBench {
protected:
    void startWithRunner()
    {
        start();
        m_undo = new explorer::UndoStack(explorer::UndoStack::defaultLimit, m_fs, {}, &m_owner);
        m_runner = std::make_unique<explorerapp::OperationRunner>(explorerapp::OperationRunner::Services{
            m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), [this] { ++m_runnerBeeps; }, {}});
        m_tree->setRunner(m_runner.get());
        TreeViewController::WindowSources sources;
        sources.beep = [this] { ++m_beeps; };
        m_tree->setWindowSources(sources);
    }

    QWidget m_owner;
    explorer::UndoStack* m_undo = nullptr;
    std::shared_ptr<explorerapp::RecordingExplorerDialogs> m_dialogs =
        std::make_shared<explorerapp::RecordingExplorerDialogs>();
    explorerapp::test::ManualRevealScheduler m_manual;
    std::unique_ptr<explorerapp::OperationRunner> m_runner;
    int m_beeps = 0;
    int m_runnerBeeps = 0;
};

}  // namespace qv::test
