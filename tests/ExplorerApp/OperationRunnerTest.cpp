#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPromise>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/ArchiveOperation.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileOperation.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Foundation/L.h"

namespace {

using qv::explorer::ClipboardMode;
using qv::explorer::ConflictChoice;
using qv::explorer::FakeFileOperation;
using qv::explorer::FakeFileSystem;
using qv::explorer::ItemOutcome;
using qv::explorer::OperationError;
using qv::explorer::OperationReport;
using qv::explorer::UndoEntry;
using qv::explorer::UndoStack;
using qv::explorerapp::ConflictAnswer;
using qv::explorerapp::OperationRunner;
using qv::explorerapp::PendingOperations;
using qv::explorerapp::RecordingExplorerDialogs;
using qv::explorerapp::ReportAlert;
using namespace std::chrono_literals;

/// A gate a worker waits at until the test opens it.
class RunnerGate final {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

/// An answer the test gives later: a coroutine awaiting it waits until `give`.
template <class T>
class LaterAnswer final {
public:
    LaterAnswer() { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }
    void give(T value)
    {
        m_promise->addResult(value);
        m_promise->finish();
    }

private:
    std::shared_ptr<QPromise<T>> m_promise = std::make_shared<QPromise<T>>();
};

OperationReport failingReport(const QString& source)
{
    return OperationReport{{ItemOutcome{source, std::nullopt, OperationError::permissionDenied}}};
}

class OperationRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.resize(500, 400);
        m_host.show();
        m_fs->add(QStringLiteral("/v1"), true);
        m_fs->add(QStringLiteral("/v1/src"), true);
        m_fs->add(QStringLiteral("/v1/dest"), true);
        m_fs->add(QStringLiteral("/v2"), true);
        m_fs->setVolume(QStringLiteral("one"), QStringLiteral("/v1"));
        m_fs->setVolume(QStringLiteral("two"), QStringLiteral("/v2"));
        m_runner = std::make_unique<OperationRunner>(OperationRunner::Services{
            m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), [this] { ++m_beeps; }, {}});
        m_runner->setHost(&m_host);
        QObject::connect(m_runner.get(), &OperationRunner::finished,
                         [this](const OperationReport& r) { m_finished.append(r); });
    }
    void TearDown() override
    {
        m_runner.reset();
        EXPECT_EQ(PendingOperations::count(), 0);
    }

    bool idle() const { return PendingOperations::count() == 0; }
    QDialog* shownSheet() const
    {
        auto* sheet = m_host.findChild<QDialog*>(QStringLiteral("explorer.progressSheet"));
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }

    /// The offscreen platform remarks on the sheets' sizes.
    qv::test::LogCapture m_platformChatter;
    QWidget m_host;
    qv::explorerapp::test::ManualRevealScheduler m_manual;
    std::shared_ptr<FakeFileSystem> m_fs = std::make_shared<FakeFileSystem>();
    UndoStack* m_undo = new UndoStack(UndoStack::defaultLimit, m_fs, {}, &m_host);
    std::shared_ptr<RecordingExplorerDialogs> m_dialogs = std::make_shared<RecordingExplorerDialogs>();
    std::unique_ptr<OperationRunner> m_runner;
    QList<OperationReport> m_finished;
    int m_beeps = 0;
};

// Requested at once, run in order; the second starts only once the first one's failure report is closed.
TEST_F(OperationRunnerTest, OperationsRunInOrderBehindTheReport)
{
    auto first = std::make_shared<FakeFileOperation>(QStringLiteral("explorer.operation.copy"),
                                                     failingReport(QStringLiteral("/v1/src/a")), 0, QString());
    auto second =
        std::make_shared<FakeFileOperation>(QStringLiteral("explorer.operation.move"), OperationReport{}, 0, QString());
    LaterAnswer<bool> closeReport;
    m_dialogs->onReport = [&](const ReportAlert&) -> QCoro::Task<> {
        QFuture<bool> closed = closeReport.future();
        co_await closed;
    };
    m_runner->execute(first);
    m_runner->execute(second);
    EXPECT_EQ(first->runCount(), 0);  // nothing runs before the caller returns
    ASSERT_TRUE(qv::test::waitUntil([&] { return m_dialogs->reports.size() == 1; }));
    EXPECT_EQ(first->runCount(), 1);
    EXPECT_EQ(second->runCount(), 0);
    EXPECT_EQ(PendingOperations::count(), 2);  // the first step stays counted until its report is closed
    const ReportAlert& report = m_dialogs->reports[0];
    ASSERT_EQ(report.rows.size(), 1);
    EXPECT_EQ(report.rows[0].name, QStringLiteral("a"));
    EXPECT_EQ(report.rows[0].reason, qv::L::string(QStringLiteral("explorer.opError.permissionDenied")));
    closeReport.give(true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(second->runCount(), 1);
    EXPECT_EQ(m_finished.size(), 2);
}

// A compress is one step; a transfer is a volume step that queues its execution step, so the count reaches 2 for a
// moment and never drops to 0 while a step remains.
TEST_F(OperationRunnerTest, PendingCountFollowsTheSteps)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 3);
    struct Case {
        const char* name;
        std::function<void(OperationRunner&)> start;
        QList<qint64> counts;
    };
    auto archiver = std::make_shared<qv::explorer::FakeArchiver>();
    const Case cases[] = {
        {"compress",
         [&](OperationRunner& r) {
             r.execute(std::make_shared<qv::explorer::ArchiveOperation>(QStringList{QStringLiteral("/v1/src/a")},
                                                                        QStringLiteral("/v1/dest"), m_fs, archiver));
         },
         {1, 0}},
        {"transfer",
         [](OperationRunner& r) {
             r.transfer({QStringLiteral("/v1/src/a")}, QStringLiteral("/v1/dest"), ClipboardMode::copy);
         },
         {1, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<qint64> counts;
        const QMetaObject::Connection watch = QObject::connect(
            &PendingOperations::instance(), &PendingOperations::changed, [&](qint64 count) { counts.append(count); });
        c.start(*m_runner);
        ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
        QObject::disconnect(watch);
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(OperationRunnerTest, UndoWithNothingToUndoShowsNothing)
{
    m_runner->undoLast();
    m_runner->redoLast();
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_TRUE(m_finished.isEmpty());
    EXPECT_TRUE(m_dialogs->asked.isEmpty());
}

// The sheet: none for work that ends before the reveal time, shown for work that lasts, gone when it ends.
TEST_F(OperationRunnerTest, TheSheetAppearsOnlyForWorkThatLasts)
{
    for (const bool lasts : {false, true}) {
        SCOPED_TRACE(lasts);
        auto gate = std::make_shared<RunnerGate>();
        m_fs->add(QStringLiteral("/v1/src/slow"), false, 1);
        m_fs->setOnCopied([gate](const QString&) { gate->wait(); });
        bool sheetSeen = false;
        m_runner->transfer({QStringLiteral("/v1/src/slow")}, QStringLiteral("/v2"), ClipboardMode::copy);
        ASSERT_TRUE(qv::test::waitUntil([&] { return gate->entered(); }));
        m_manual.advance(lasts ? 600ms : 300ms);
        sheetSeen = shownSheet() != nullptr;
        gate->open();
        ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
        m_manual.advance(1s);
        EXPECT_EQ(sheetSeen, lasts);
        EXPECT_EQ(shownSheet(), nullptr);
        m_fs->setOnCopied({});
        EXPECT_TRUE(m_fs->removeItem(QStringLiteral("/v2/slow"), {}).has_value());
    }
}

// While a conflict question is open the sheet stays hidden even past the reveal time; after the answer it appears at
// once while the copy still runs.
TEST_F(OperationRunnerTest, TheRevealIsHeldAroundAConflictQuestion)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 1);
    m_fs->add(QStringLiteral("/v1/src/b"), false, 1);
    m_fs->add(QStringLiteral("/v2/a"), false, 1);
    auto gate = std::make_shared<RunnerGate>();
    m_fs->setOnCopied([gate](const QString&) { gate->wait(); });
    bool shownDuringQuestion = true;
    m_dialogs->onConflict = [&](QString) -> QCoro::Task<ConflictAnswer> {
        m_manual.advance(2s);
        shownDuringQuestion = shownSheet() != nullptr;
        co_return ConflictAnswer{ConflictChoice::skip, false};
    };
    m_runner->transfer({QStringLiteral("/v1/src/a"), QStringLiteral("/v1/src/b")}, QStringLiteral("/v2"),
                       ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return gate->entered(); }));
    EXPECT_FALSE(shownDuringQuestion);
    m_manual.advance(0ms);
    EXPECT_NE(shownSheet(), nullptr);
    gate->open();
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(m_dialogs->asked, QStringList{QStringLiteral("conflict: a")});
}

// Apply-to-all holds for the rest of one operation; the next operation asks again. An overwrite leaves no undo entry.
TEST_F(OperationRunnerTest, ApplyToAllAsksOncePerOperation)
{
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        m_fs->add(QStringLiteral("/v1/src/") + name, false, 1);
        m_fs->add(QStringLiteral("/v1/dest/") + name, false, 2);
    }
    const QStringList sources{QStringLiteral("/v1/src/a"), QStringLiteral("/v1/src/b")};
    m_dialogs->onConflict = [](QString) -> QCoro::Task<ConflictAnswer> {
        co_return ConflictAnswer{ConflictChoice::skip, true};
    };
    m_runner->transfer(sources, QStringLiteral("/v1/dest"), ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(m_dialogs->asked.size(), 1);
    EXPECT_EQ(m_undo->count(), 0);  // nothing arrived
    m_dialogs->onConflict = [](QString) -> QCoro::Task<ConflictAnswer> {
        co_return ConflictAnswer{ConflictChoice::overwrite, true};
    };
    m_runner->transfer(sources, QStringLiteral("/v1/dest"), ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(m_dialogs->asked.size(), 2);
    ASSERT_EQ(m_finished.size(), 2);
    EXPECT_TRUE(m_finished[1].isCompleteSuccess());
    EXPECT_EQ(m_undo->count(), 0);  // an overwrite cannot be undone, so nothing is recorded
}

TEST(OperationRunnerRules, UndoEntries)
{
    const ItemOutcome arrived{QStringLiteral("/a/x"), QStringLiteral("/b/x")};
    const ItemOutcome failed{QStringLiteral("/a/y"), std::nullopt, OperationError::outOfSpace};
    struct Case {
        const char* name;
        OperationReport report;
        ClipboardMode mode;
        bool crossed;
        std::optional<UndoEntry> expected;
    };
    const Case cases[] = {
        {"copy",
         {{arrived, failed}},
         ClipboardMode::copy,
         true,
         UndoEntry{qv::explorer::undo::Copied{{QStringLiteral("/b/x")}}, false, QStringLiteral("explorer.undo.copy")}},
        {"copy of which nothing arrived", {{failed}}, ClipboardMode::copy, false, std::nullopt},
        {"move within a volume",
         {{arrived}},
         ClipboardMode::cut,
         false,
         UndoEntry{qv::explorer::undo::Moved{{{QStringLiteral("/a/x"), QStringLiteral("/b/x")}}}, false,
                   QStringLiteral("explorer.undo.move")}},
        {"move across volumes is slow",
         {{arrived}},
         ClipboardMode::cut,
         true,
         UndoEntry{qv::explorer::undo::Moved{{{QStringLiteral("/a/x"), QStringLiteral("/b/x")}}}, true,
                   QStringLiteral("explorer.undo.move")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OperationRunner::undoEntry(c.report, c.mode, c.crossed), c.expected);
    }
}

// A restore followed by undo puts the items back where they were in the trash; compress records the archive.
TEST_F(OperationRunnerTest, RestoreThenUndoAndCompress)
{
    m_fs->add(QStringLiteral("/v1/trash"), true);
    m_fs->add(QStringLiteral("/v1/trash/r"), false, 4);
    m_runner->restore({{QStringLiteral("/v1/src/r"), QStringLiteral("/v1/trash/r")}});
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_TRUE(m_fs->entry(QStringLiteral("/v1/src/r"), {}).has_value());
    ASSERT_EQ(m_undo->count(), 1);
    EXPECT_EQ(m_undo->peek()->label, QStringLiteral("explorer.undo.restore"));
    m_runner->undoLast();
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_TRUE(m_fs->entry(QStringLiteral("/v1/trash/r"), {}).has_value());
    EXPECT_FALSE(m_fs->entry(QStringLiteral("/v1/src/r"), {}).has_value());

    auto archiver = std::make_shared<qv::explorer::FakeArchiver>();
    archiver->setFileSystem(m_fs);
    OperationRunner compressing(
        {m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), {}, archiver});
    compressing.compress({QStringLiteral("/v1/trash/r")}, QStringLiteral("/v1/dest"));
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    ASSERT_EQ(archiver->calls().size(), 1);
    EXPECT_EQ(m_undo->peek()->label, QStringLiteral("explorer.undo.compress"));
    EXPECT_EQ(m_undo->peek()->action,
              qv::explorer::UndoableAction(qv::explorer::undo::Created{archiver->calls()[0].archive}));
}

// A source that vanishes during a copy gives one failure row, and the copy still reports the rest.
TEST_F(OperationRunnerTest, AVanishedSourceGivesOneFailureRow)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 1);
    m_runner->transfer({QStringLiteral("/v1/src/gone"), QStringLiteral("/v1/src/a")}, QStringLiteral("/v2"),
                       ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    ASSERT_EQ(m_dialogs->reports.size(), 1);
    ASSERT_EQ(m_dialogs->reports[0].rows.size(), 1);
    EXPECT_EQ(m_dialogs->reports[0].rows[0].name, QStringLiteral("gone"));
    EXPECT_TRUE(m_fs->entry(QStringLiteral("/v2/a"), {}).has_value());
}

// Closing the browse window while a conflict question hangs on its progress sheet ends the question as cancelAll:
// the copy stops instead of waiting forever.
TEST_F(OperationRunnerTest, ClosingTheWindowUnderAConflictQuestionCancelsAll)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 1);
    m_fs->add(QStringLiteral("/v1/src/b"), false, 1);
    m_fs->add(QStringLiteral("/v2/b"), false, 1);
    auto gate = std::make_shared<RunnerGate>();
    m_fs->setOnCopied([gate](const QString&) { gate->wait(); });
    OperationRunner runner({m_fs,
                            m_undo,
                            qv::explorerapp::ExplorerDialogs::windowModal(),
                            m_manual.clock.function(),
                            m_manual.scheduler(),
                            [] {},
                            {}});
    runner.setHost(&m_host);
    std::optional<OperationReport> report;
    QObject::connect(&runner, &OperationRunner::finished, [&](const OperationReport& r) { report = r; });
    runner.transfer({QStringLiteral("/v1/src/a"), QStringLiteral("/v1/src/b")}, QStringLiteral("/v2"),
                    ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return gate->entered(); }));
    m_manual.advance(600ms);
    QDialog* sheet = shownSheet();
    ASSERT_NE(sheet, nullptr);
    gate->open();
    QMessageBox* question = nullptr;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        question = sheet->findChild<QMessageBox*>(QStringLiteral("explorer.alert.conflict"));
        return question && question->isVisible();
    }));
    EXPECT_EQ(question->windowModality(), Qt::WindowModal);
    m_host.close();
    ASSERT_TRUE(qv::test::waitUntil([&] { return report.has_value() && idle(); }));
    ASSERT_EQ(report->outcomes.size(), 2);
    EXPECT_TRUE(report->outcomes[0].succeeded());
    EXPECT_EQ(report->outcomes[1].error, OperationError::cancelled);
    EXPECT_TRUE(m_dialogs->reports.isEmpty());
}

// A permanent deletion is confirmed first and a refusal leaves no trace; a move to the trash records its undo entry.
TEST_F(OperationRunnerTest, DeletionsConfirmAndRecord)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 1);
    m_fs->add(QStringLiteral("/v1/src/b"), false, 1);
    bool confirm = false;
    m_dialogs->onConfirmDelete = [&](qsizetype) -> QCoro::Task<bool> { co_return confirm; };
    m_runner->deleteItems({QStringLiteral("/v1/src/a")}, true, QStringLiteral("Nota."));
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(m_dialogs->asked, QStringList{QStringLiteral("delete permanently: 1 Nota.")});
    EXPECT_TRUE(m_finished.isEmpty());
    EXPECT_TRUE(m_fs->entry(QStringLiteral("/v1/src/a"), {}).has_value());
    confirm = true;
    m_runner->deleteItems({QStringLiteral("/v1/src/a")}, true);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_FALSE(m_fs->entry(QStringLiteral("/v1/src/a"), {}).has_value());
    EXPECT_EQ(m_undo->count(), 0);
    m_runner->deleteItems({QStringLiteral("/v1/src/b")}, false);
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    ASSERT_EQ(m_undo->count(), 1);
    EXPECT_EQ(m_undo->peek()->label, QStringLiteral("explorer.undo.trash"));
    EXPECT_EQ(m_dialogs->asked.size(), 2);  // the trash asks nothing
}

// The done callback follows the report: called after failures, not after a cancellation; nothing for empty input.
TEST_F(OperationRunnerTest, DoneCallbacksFollowCancellation)
{
    m_fs->add(QStringLiteral("/v1/src/a"), false, 1);
    m_fs->add(QStringLiteral("/v2/a"), false, 1);
    int done = 0;
    m_runner->transfer({}, QStringLiteral("/v2"), ClipboardMode::copy, [&] { ++done; });
    m_runner->paste(qv::explorer::ClipboardState{}, QStringLiteral("/v2"), [&] { ++done; });
    EXPECT_EQ(PendingOperations::count(), 0);
    m_runner->transfer({QStringLiteral("/v1/src/gone")}, QStringLiteral("/v2"), ClipboardMode::copy, [&] { ++done; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(done, 1);
    m_dialogs->onConflict = [](QString) -> QCoro::Task<ConflictAnswer> {
        co_return ConflictAnswer{ConflictChoice::cancelAll, false};
    };
    m_runner->transfer({QStringLiteral("/v1/src/a")}, QStringLiteral("/v2"), ClipboardMode::copy, [&] { ++done; });
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(done, 1);
    ASSERT_FALSE(m_finished.isEmpty());
    EXPECT_TRUE(m_finished.last().cancelled());
    EXPECT_EQ(m_dialogs->reports.size(), 1);  // the cancellation brings no alert
}

// A paste of one folder of many files on the disk: while its files are written, the sheet's bar and count move.
// The copy is held at the chunk of its 30th file; its progress clock moves a second at every reading.
TEST_F(OperationRunnerTest, TheSheetMovesWhileAFolderIsCopied)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("pasta ç\nnova");
    ASSERT_TRUE(QDir(dir.path()).mkpath(name) && QDir(dir.path()).mkpath(QStringLiteral("dest")));
    for (int i = 0; i < 60; ++i) {
        QFile f(dir.filePath(name + QStringLiteral("/f%1").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("ten bytes."), 10);
    }
    RunnerGate gate;
    const auto opened = qScopeGuard([&] { gate.open(); });  // a failed check must not leave the copy held
    std::atomic<int> chunks = 0;
    auto environment = qv::explorer::DiskFileSystem::Environment::system();
    environment.chunkCopied = [&] {
        if (++chunks == 30)
            gate.wait();
    };
    auto readings = std::make_shared<std::atomic<int>>(0);
    OperationRunner runner(OperationRunner::Services{
        .fs = std::make_shared<qv::explorer::DiskFileSystem>(environment),
        .undoStack = m_undo,
        .dialogs = m_dialogs,
        .now = m_manual.clock.function(),
        .schedule = m_manual.scheduler(),
        .progressClock = [readings] { return qv::SteadyClock::time_point(std::chrono::seconds(readings->fetch_add(1))); },
        .countBeside = [](std::function<void()> work) { work(); },
    });
    runner.setHost(&m_host);
    runner.transfer({dir.filePath(name)}, dir.filePath(QStringLiteral("dest")), ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return gate.entered(); }));
    m_manual.advance(600ms);
    QProgressBar* bar = nullptr;
    QLabel* subtitle = nullptr;
    ASSERT_TRUE(qv::test::waitUntil([&] {
        if (QDialog* sheet = shownSheet()) {
            bar = sheet->findChild<QProgressBar*>(QStringLiteral("explorer.progress.bar"));
            subtitle = sheet->findChild<QLabel*>(QStringLiteral("explorer.progress.subtitle"));
        }
        return bar && subtitle && bar->value() == 500;
    }));
    // 29 files written and the 30th begun: half the bytes, and the count at the 30th of 60.
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(subtitle->accessibleName(), qv::L::string(QStringLiteral("explorer.progress.item"))
                                              .arg(QStringLiteral("30"), QStringLiteral("60"), name));
    gate.open();
    ASSERT_TRUE(qv::test::waitUntil([&] { return idle(); }));
    EXPECT_EQ(shownSheet(), nullptr);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dest/") + name)).entryList(QDir::Files).size(), 60);
}

// A quit stops what runs: the copy in hand removes its unfinished folder, and a paste queued behind it never begins.
TEST_F(OperationRunnerTest, AQuitStopsTheRunningCopyAndStartsNoOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("many")) && QDir(dir.path()).mkpath(QStringLiteral("dest")));
    for (int i = 0; i <= 40; ++i) {
        QFile f(dir.filePath(i < 40 ? QStringLiteral("many/f%1").arg(i) : QStringLiteral("later")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("x"), 1);
    }
    RunnerGate gate;
    const auto opened = qScopeGuard([&] { gate.open(); });
    std::atomic<int> chunks = 0;
    auto environment = qv::explorer::DiskFileSystem::Environment::system();
    environment.chunkCopied = [&] {
        if (++chunks == 10)
            gate.wait();
    };
    OperationRunner runner(OperationRunner::Services{std::make_shared<qv::explorer::DiskFileSystem>(environment),
                                                     m_undo, m_dialogs, m_manual.clock.function(),
                                                     m_manual.scheduler()});
    QList<OperationReport> finished;
    QObject::connect(&runner, &OperationRunner::finished, [&](const OperationReport& r) { finished.append(r); });
    const QString dest = dir.filePath(QStringLiteral("dest"));
    runner.transfer({dir.filePath(QStringLiteral("many"))}, dest, ClipboardMode::copy);
    runner.transfer({dir.filePath(QStringLiteral("later"))}, dest, ClipboardMode::copy);
    ASSERT_TRUE(qv::test::waitUntil([&] { return gate.entered(); }));

    const QFuture<void> stopped = PendingOperations::stopRunning();
    EXPECT_FALSE(stopped.isFinished());
    gate.open();
    ASSERT_TRUE(qv::test::waitUntil([&] { return stopped.isFinished() && finished.size() == 1; }));
    EXPECT_TRUE(finished[0].cancelled());
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dest).entryList(everything), QStringList{});
    // The paste behind it stays queued, unbegun, until the runner goes with the window.
    EXPECT_EQ(PendingOperations::count(), 1);
    EXPECT_TRUE(PendingOperations::isStopping());
}

}  // namespace
