#include <optional>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/OperationProgressModel.h"
#include "ExplorerApp/OperationProgressSheet.h"
#include "ExplorerApp/OperationReportView.h"
#include "ManualRevealScheduler.h"

namespace {

using qv::explorer::OperationProgress;
using qv::explorerapp::OperationProgressModel;
using qv::explorerapp::OperationProgressSheet;
using qv::explorerapp::OperationReportRow;
using qv::explorerapp::OperationReportView;
using qv::explorerapp::test::ManualRevealScheduler;
using Subtitle = OperationProgressModel::Subtitle;
using namespace std::chrono_literals;

OperationProgress progressOf(qsizetype done, qsizetype total, qint64 bytesDone, qint64 bytesTotal, QString name = {},
                             bool sending = false)
{
    return OperationProgress{done, total, bytesDone, bytesTotal, std::move(name), sending};
}

TEST(OperationProgressModel, FractionRules)
{
    struct Case {
        const char* name;
        OperationProgress progress;
        std::optional<double> fraction;
    };
    const Case cases[] = {
        {"nothing known", progressOf(0, 0, 0, 0), std::nullopt},
        {"items when no bytes", progressOf(1, 3, 0, 0), 1.0 / 3},
        {"bytes decide", progressOf(1, 3, 50, 200), 0.25},
        {"bytes past the total", progressOf(1, 3, 300, 200), 1.0},
        {"negative count", progressOf(-2, 3, 0, 0), 0.0},
        {"sending to a phone", progressOf(1, 3, 50, 200, QStringLiteral("a"), true), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationProgressModel model(QStringLiteral("Copiando"));
        model.apply(c.progress, 1);
        EXPECT_EQ(model.fraction(), c.fraction);
    }
}

TEST(OperationProgressModel, SequenceRules)
{
    OperationProgressModel model(QStringLiteral("Copiando"));
    int changes = 0;
    QObject::connect(&model, &OperationProgressModel::changed, [&] { ++changes; });
    struct Step {
        qint64 sequence;
        qsizetype done;
        qsizetype expectedDone;
    };
    const Step steps[] = {
        {2, 2, 2},  // applied
        {1, 1, 2},  // older: dropped
        {2, 5, 2},  // the same number: dropped
        {0, 7, 7},  // 0 is always applied
        {3, 3, 3},  // 0 left the last number at 2
        {4, 3, 3},  // newer but unchanged: no change sent
    };
    int expectedChanges = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sequence);
        const qsizetype before = model.completedItems();
        model.apply(progressOf(s.done, 10, 0, 0), s.sequence);
        EXPECT_EQ(model.completedItems(), s.expectedDone);
        if (model.completedItems() != before)
            ++expectedChanges;
        EXPECT_EQ(changes, expectedChanges);
    }
}

TEST(OperationProgressModel, SubtitleRules)
{
    struct Case {
        const char* name;
        OperationProgress progress;
        bool cancelling;
        Subtitle expected;
    };
    const QString name = QStringLiteral("relatório\nfinal.txt");
    const Case cases[] = {
        {"one item: the bare name", progressOf(0, 1, 0, 0, name), false, {QString(), {name}}},
        {"several: the counter",
         progressOf(1, 3, 0, 0, name),
         false,
         {QStringLiteral("explorer.progress.item"), {QStringLiteral("2"), QStringLiteral("3"), name}}},
        {"counter not clamped",
         progressOf(3, 3, 0, 0, name),
         false,
         {QStringLiteral("explorer.progress.item"), {QStringLiteral("4"), QStringLiteral("3"), name}}},
        {"empty name: a blank", progressOf(1, 3, 0, 0), false, {QString(), {QStringLiteral(" ")}}},
        {"sending one",
         progressOf(0, 1, 0, 0, name, true),
         false,
         {QStringLiteral("explorer.progress.sendingToDevice"), {name}}},
        {"sending several",
         progressOf(0, 2, 0, 0, name, true),
         false,
         {QStringLiteral("explorer.progress.sendingToDevice.item"), {QStringLiteral("1"), QStringLiteral("2"), name}}},
        {"cancelling wins",
         progressOf(1, 3, 0, 0, name, true),
         true,
         {QStringLiteral("explorer.progress.cancelling"), {}}},
        {"cancelling, no name", progressOf(0, 0, 0, 0), true, {QStringLiteral("explorer.progress.cancelling"), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationProgressModel model(QStringLiteral("Copiando"));
        model.apply(c.progress, 1);
        model.setCancelling(c.cancelling);
        EXPECT_EQ(model.subtitle(), c.expected);
    }
}

TEST(OperationReportView, ListHeightsAndSkippedLine)
{
    struct Case {
        int rows;
        int skipped;
        int height;
    };
    const Case cases[] = {{0, 2, 0}, {1, 0, 38}, {2, 0, 72}, {3, 1, 106}, {6, 0, 208}, {7, 0, 160}, {40, 3, 160}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        QList<OperationReportRow> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.append({QStringLiteral("/tmp/a%1").arg(i), QStringLiteral("a%1").arg(i), QStringLiteral("falhou")});
        OperationReportView view(rows, c.skipped);
        EXPECT_EQ(OperationReportView::scrollHeight(c.rows), c.height);
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("explorer.report.scroll"));
        EXPECT_EQ(scroll != nullptr, c.rows > 0);
        if (scroll) {
            EXPECT_EQ(scroll->height(), c.height);
        }
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("explorer.report.skipped")) != nullptr, c.skipped > 0);
        EXPECT_EQ(view.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^explorer\\.report\\.name\\."))).size(),
                  c.rows);
    }
}

// The reveal, on a manual clock: quick work shows no sheet, a question holds the reveal, and a resume after the
// reveal time shows the sheet at once.
TEST(OperationProgressSheet, RevealTimes)
{
    struct Case {
        const char* name;
        /// Steps: at a time in milliseconds, one of "dismiss", "hold", "resume", or nothing (just look).
        QList<std::pair<int, const char*>> steps;
        /// When the sheet is first seen, in milliseconds; none when never.
        std::optional<int> shownAt;
    };
    const Case cases[] = {
        {"dismissed within the delay", {{300, "dismiss"}, {1000, nullptr}}, std::nullopt},
        {"runs longer", {{499, nullptr}, {500, nullptr}}, 500},
        {"held at 0.3 s, resumed at 0.8 s", {{300, "hold"}, {700, nullptr}, {800, "resume"}}, 800},
        {"held at 0.1 s, resumed at 0.2 s", {{100, "hold"}, {200, "resume"}, {499, nullptr}, {500, nullptr}}, 500},
        {"held and never resumed", {{100, "hold"}, {2000, nullptr}}, std::nullopt},
    };
    // The offscreen platform remarks on the sheets' sizes.
    const qv::test::LogCapture platformChatter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.resize(500, 400);
        host.show();
        ManualRevealScheduler manual;
        OperationProgressSheet sheet(&host, manual.clock.function(), manual.scheduler());
        OperationProgressModel model(QStringLiteral("Copiando"));
        sheet.schedule(&model, [] {});
        int elapsed = 0;
        std::optional<int> shownAt;
        for (const auto& [at, action] : c.steps) {
            manual.advance(std::chrono::milliseconds(at - elapsed));
            elapsed = at;
            if (action == nullptr) {
            } else if (QLatin1String(action) == QLatin1String("dismiss")) {
                sheet.dismiss();
            } else if (QLatin1String(action) == QLatin1String("hold")) {
                sheet.holdReveal();
            } else {
                sheet.resumeReveal();
            }
            manual.advance(0ms);
            if (sheet.isShown() && !shownAt)
                shownAt = elapsed;
        }
        EXPECT_EQ(shownAt, c.shownAt);
        if (sheet.isShown()) {
            EXPECT_EQ(sheet.alertWindow(), sheet.sheetWindow());
            EXPECT_EQ(sheet.sheetWindow()->windowModality(), Qt::WindowModal);
        } else {
            EXPECT_EQ(sheet.alertWindow(), &host);
        }
        sheet.dismiss();
        EXPECT_FALSE(sheet.isShown());
    }
}

// Without a host nothing is ever shown; Escape on a shown sheet asks to cancel and leaves it up.
TEST(OperationProgressSheet, NoHostAndCancel)
{
    const qv::test::LogCapture platformChatter;
    ManualRevealScheduler manual;
    OperationProgressModel model(QStringLiteral("Copiando"));
    {
        OperationProgressSheet sheet(nullptr, manual.clock.function(), manual.scheduler());
        sheet.schedule(&model, [] {});
        manual.advance(1s);
        EXPECT_FALSE(sheet.isShown());
        sheet.dismiss();
    }
    QWidget host;
    host.show();
    OperationProgressSheet sheet(&host, manual.clock.function(), manual.scheduler());
    int cancels = 0;
    sheet.schedule(&model, [&] {
        ++cancels;
        model.setCancelling(true);
    });
    manual.advance(600ms);
    ASSERT_TRUE(sheet.isShown());
    sheet.sheetWindow()->reject();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(sheet.isShown());
    EXPECT_TRUE(model.isCancelling());
}

// The sheet blocks its window, but not the application's own commands in the window's menu bar: Quit still works
// while an operation runs. A command of the window itself stays blocked.
TEST(OperationProgressSheet, ApplicationCommandsStayLiveOverIt)
{
    const qv::test::LogCapture platformChatter;
    QWidget host;
    host.resize(500, 400);
    auto* bar = new QMenuBar(&host);
    QMenu* application = bar->addMenu(QStringLiteral("Explorer"));
    QMenu* file = application->addMenu(QStringLiteral("Arquivo"));
    QAction* quit = application->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    QAction* newTab = file->addAction(QStringLiteral("New tab"));
    newTab->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_T));
    newTab->setShortcutContext(Qt::WindowShortcut);
    int quits = 0;
    int tabs = 0;
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    QObject::connect(newTab, &QAction::triggered, [&] { ++tabs; });
    host.show();
    ManualRevealScheduler manual;
    OperationProgressSheet sheet(&host, manual.clock.function(), manual.scheduler());
    OperationProgressModel model(QStringLiteral("Copiando"));
    sheet.schedule(&model, [] {});
    manual.advance(600ms);
    ASSERT_TRUE(sheet.isShown());
    QDialog* shown = sheet.sheetWindow();
    shown->activateWindow();
    ASSERT_TRUE(qv::test::waitUntil([&] { return QApplication::activeWindow() == shown; }));
    QTest::keyClick(shown, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(shown, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(tabs, 0);
    sheet.dismiss();
}

}  // namespace
