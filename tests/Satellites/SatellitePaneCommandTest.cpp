#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "NotesCore/FileDraftStorage.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "Satellites/PaintModule.h"
#include "Satellites/SatellitePaneModels.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QvTestPaths.h"
#include "SatelliteFixture.h"

namespace qv::satellites {
namespace {

// qvctl's module verbs over the suite domain in the private config, on this test's private bus.
class SatellitePaneCommandTest : public ::testing::Test, public test::XdgFixture {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        ASSERT_TRUE(SessionKeychain::rotate());
    }
    test::ProcessResult qvctl(const QStringList& args) const { return test::runProgram(QVCTL_PATH, args, environment()); }
    QJsonObject persisted(const QString& module, const QString& json) const
    {
        const auto got = qvctl({QStringLiteral("satellites"), QStringLiteral("persist"), module, json});
        EXPECT_EQ(got.exitCode, 0) << qPrintable(got.err);
        const auto printed = QJsonDocument::fromJson(got.out.trimmed().toUtf8()).object();
        const auto stored = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), module + QStringLiteral(".settings")});
        EXPECT_EQ(stored.out.trimmed(), got.out.trimmed()) << "prints what is stored";
        return printed;
    }
};

TEST_F(SatellitePaneCommandTest, PersistClampsAndKeepsWhatTheAgentDoesNotModel)
{
    ASSERT_EQ(qvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("explorer.settings"),
                     QStringLiteral(R"({"groupField":"kind","backspaceBehavior":"goBack","later":[1]})")})
                  .exitCode,
              0);
    auto explorer = persisted(QStringLiteral("explorer"), QStringLiteral(R"({"recentsLimit":0,"groupField":"kind"})"));
    EXPECT_EQ(explorer.value(QStringLiteral("recentsLimit")).toInt(), 1);
    EXPECT_EQ(explorer.value(QStringLiteral("backspaceBehavior")).toString(), QStringLiteral("goBack"));
    EXPECT_EQ(explorer.value(QStringLiteral("later")).toArray().size(), 1);
    explorer = persisted(QStringLiteral("explorer"), QStringLiteral(R"({"recentsLimit":51})"));
    EXPECT_EQ(explorer.value(QStringLiteral("recentsLimit")).toInt(), 50);

    auto notes = persisted(QStringLiteral("notes"), QStringLiteral(R"({"fontSize":7.5,"orphanRetentionDays":400})"));
    EXPECT_EQ(notes.value(QStringLiteral("fontSize")).toDouble(), 8);
    EXPECT_EQ(notes.value(QStringLiteral("orphanRetentionDays")).toInteger(), 365);
    auto paint = persisted(QStringLiteral("paint"), QStringLiteral(R"({"undoLevels":0,"newWidth":99999})"));
    EXPECT_EQ(paint.value(QStringLiteral("undoLevels")).toInteger(), 1);
    EXPECT_EQ(paint.value(QStringLiteral("newWidth")).toInteger(), 20000);

    for (const QStringList& wrong : {QStringList{QStringLiteral("persist"), QStringLiteral("clock"), QStringLiteral("{}")},
                                     QStringList{QStringLiteral("persist"), QStringLiteral("notes"), QStringLiteral("{")},
                                     QStringList{QStringLiteral("persist"), QStringLiteral("notes"), QStringLiteral("[]")},
                                     QStringList{QStringLiteral("forget-draft"), QStringLiteral("nada")}})
        EXPECT_EQ(qvctl(QStringList{QStringLiteral("satellites")} + wrong).exitCode, 2) << qPrintable(wrong.join(u' '));
}

TEST_F(SatellitePaneCommandTest, TrashStatusFollowsTheStoredRecord)
{
    const auto status = [this] {
        const auto got = qvctl({QStringLiteral("satellites"), QStringLiteral("trash-status")});
        EXPECT_EQ(got.exitCode, 0);
        return got.out.trimmed();
    };
    EXPECT_EQ(status(), QStringLiteral("unknown"));
    for (const auto& [record, expected] : {std::pair{R"({"granted":true,"checkedAt":1})", "granted"},
                                           std::pair{R"({"granted":false,"checkedAt":2})", "denied"},
                                           std::pair{R"({"granted":true})", "unknown"}}) {
        ASSERT_EQ(qvctl({QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("explorer.trash.access"),
                         QString::fromLatin1(record)})
                      .exitCode,
                  0);
        EXPECT_EQ(status(), QString::fromLatin1(expected)) << record;
    }
}

TEST_F(SatellitePaneCommandTest, NoDraftsListNothingAndCreateNoFolder)
{
    const auto got = qvctl({QStringLiteral("satellites"), QStringLiteral("drafts")});
    EXPECT_EQ(got.exitCode, 0) << qPrintable(got.err);
    EXPECT_EQ(got.out, QString());
    EXPECT_FALSE(QFileInfo::exists(folders.data() + QStringLiteral("/Quorvelle/Notes")));
}

// Drafts the editor kept for closed tabs are listed one per line, the latest first, a line feed in a name written
// as \n; forgetting one by its id leaves the other.
TEST_F(SatellitePaneCommandTest, DraftsAreListedAndOneIsForgottenByItsId)
{
    const QString folder = folders.data() + QStringLiteral("/Quorvelle/Notes");
    const auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(WallClock::now());
    const auto closed = now - std::chrono::hours(2);
    const QUuid named = QUuid::createUuid();
    const QUuid untitled = QUuid::createUuid();
    notes::FileDraftStorage editor(folder);
    const auto draft = [&](const QUuid& id, std::optional<QString> file, std::chrono::hours earlier) {
        return notes::DraftRecord(id, QStringLiteral("texto não salvo"), std::move(file), notes::TextEncoding::utf8,
                                  notes::LineEnding::lf, false, closed - earlier, 0, std::nullopt, true,
                                  closed - earlier, std::nullopt);
    };
    ASSERT_TRUE(editor.write(draft(named, folders.root() + QStringLiteral("/notas ç\nlinha.txt"), std::chrono::hours(0))));
    ASSERT_TRUE(editor.write(draft(untitled, std::nullopt, std::chrono::hours(1))));
    editor.drain();
    ASSERT_FALSE(editor.lastWriteError());

    const auto listed = qvctl({QStringLiteral("satellites"), QStringLiteral("drafts")});
    ASSERT_EQ(listed.exitCode, 0) << qPrintable(listed.err);
    const QStringList lines = listed.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 2) << qPrintable(listed.out);
    EXPECT_TRUE(lines[0].startsWith(named.toString(QUuid::WithoutBraces) + QStringLiteral(" notas ç\\nlinha.txt ")))
        << qPrintable(lines[0]);
    EXPECT_TRUE(lines[1].startsWith(untitled.toString(QUuid::WithoutBraces) + u' ')) << qPrintable(lines[1]);

    const auto forgot = qvctl({QStringLiteral("satellites"), QStringLiteral("forget-draft"),
                               named.toString(QUuid::WithoutBraces)});
    EXPECT_EQ(forgot.exitCode, 0) << qPrintable(forgot.err);
    const auto after = qvctl({QStringLiteral("satellites"), QStringLiteral("drafts")});
    EXPECT_EQ(after.out.trimmed().split(u'\n').size(), 1) << qPrintable(after.out);
    EXPECT_TRUE(after.out.startsWith(untitled.toString(QUuid::WithoutBraces))) << qPrintable(after.out);
}

// A record another program stores (qvctl prefs put) reaches the open pane's model over the suite domain and its
// notice; the same record stored again changes nothing there.
TEST_F(SatellitePaneCommandTest, ARecordStoredElsewhereReachesThePaneModelOnlyWhenItDiffers)
{
    auto settings = RerurSettings::settingsStore();
    PaintModule module(std::make_shared<FakeSatelliteInstaller>(), nullptr, *settings);
    PaintPaneModel& pane = module.paneModel();
    QSignalSpy changes(&pane, &PaintPaneModel::settingsChanged);
    const auto put = [this](int width) {
        paint::PaintSettings record;
        record.newWidth = width;
        const QByteArray json = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
        return qvctl({QStringLiteral("prefs"), QStringLiteral("put"), paint::PaintSettings::key(),
                      QString::fromUtf8(json)})
            .exitCode;
    };

    ASSERT_EQ(put(1234), 0);
    // The notice may already have come while qvctl ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 20000));
    EXPECT_EQ(pane.settings().newWidth, 1234);
    ASSERT_EQ(changes.size(), 1);

    // Stored again unchanged, then changed: only the change is told.
    ASSERT_EQ(put(1234), 0);
    ASSERT_EQ(put(777), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.settings().newWidth == 777; }, 20000));
    EXPECT_EQ(changes.size(), 2);
}

}  // namespace
}  // namespace qv::satellites
