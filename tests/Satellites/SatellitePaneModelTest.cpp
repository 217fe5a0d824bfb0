#include <QJsonDocument>
#include <QJsonObject>

#include "Satellites/ExplorerModule.h"
#include "Satellites/NotesModule.h"
#include "Satellites/PaintModule.h"
#include "Satellites/SatellitePaneModels.h"
#include "SatelliteModuleFixture.h"

namespace qv::satellites::test {
namespace {

class SatellitePaneModelTest : public SatelliteModuleFixture {
protected:
    QJsonObject stored(const QString& key) const
    {
        return QJsonDocument::fromJson(memory->data(key).value_or(QByteArray())).object();
    }
    NotesModule::Services fonts(QStringList installed)
    {
        NotesModule::Services services;
        services.fonts = [installed](const QString&) { return installed; };
        return services;
    }
};

TEST_F(SatellitePaneModelTest, EqualAssignmentsNotifyNothingAndDifferentOnesNotifyTheirMember)
{
    ExplorerPaneModel explorerModel({}, {}, explorer::TrashAccessStatus::unknown, nullptr);
    QSignalSpy settings(&explorerModel, &ExplorerPaneModel::settingsChanged);
    QSignalSpy rerur(&explorerModel, &ExplorerPaneModel::rerurChanged);
    QSignalSpy trash(&explorerModel, &ExplorerPaneModel::trashAccessChanged);
    explorerModel.setSettings({});
    explorerModel.setRerur({});
    explorerModel.setTrashAccess(explorer::TrashAccessStatus::unknown);
    EXPECT_EQ(settings.size() + rerur.size() + trash.size(), 0);
    explorer::ExplorerSettings changed;
    changed.recentsLimit = 7;
    explorerModel.setSettings(changed);
    explorerModel.setSettings(changed);
    explorerModel.setTrashAccess(explorer::TrashAccessStatus::denied);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_EQ(rerur.size(), 0);
    EXPECT_EQ(trash.size(), 1);

    PaintPaneModel paintModel({}, {}, nullptr);
    QSignalSpy paintSettings(&paintModel, &PaintPaneModel::settingsChanged);
    QSignalSpy paintRerur(&paintModel, &PaintPaneModel::rerurChanged);
    paintModel.setSettings({});
    paintModel.setRerur({});
    EXPECT_EQ(paintSettings.size() + paintRerur.size(), 0);
    RerurPreferences hidden;
    hidden.hiddenFromDockModuleIDs.insert(QStringLiteral("paint"));
    paintModel.setRerur(hidden);
    EXPECT_EQ(paintRerur.size(), 1);

    NotesPaneModel notesModel({}, {}, {}, nullptr);
    QSignalSpy notesSettings(&notesModel, &NotesPaneModel::settingsChanged);
    QSignalSpy notesFonts(&notesModel, &NotesPaneModel::fontChoicesChanged);
    QSignalSpy failure(&notesModel, &NotesPaneModel::draftsFailureChanged);
    notesModel.reload({}, {});
    notesModel.setDraftsFailure(std::nullopt);
    notesModel.setRetainedDrafts({});
    EXPECT_EQ(notesSettings.size() + notesFonts.size() + failure.size(), 0);
    notesModel.setDraftsFailure(QStringLiteral("x"));
    notesModel.setDraftsFailure(QStringLiteral("x"));
    EXPECT_EQ(failure.size(), 1);
}

TEST_F(SatellitePaneModelTest, FontChoicesAreSortedByCodePointAndOnlyGrow)
{
    auto module = std::make_unique<NotesModule>(installer, registrar, *store,
                                                fonts({QStringLiteral("Mono"), QStringLiteral("DejaVu Sans Mono")}));
    auto& model = module->paneModel();
    // The stored default font is not installed here: offered anyway, at its place.
    EXPECT_EQ(model.fontChoices(), (QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Mono"),
                                                QStringLiteral("SF Mono")}));
    QSignalSpy changed(&model, &NotesPaneModel::fontChoicesChanged);
    notes::NotesSettings settings;
    settings.fontName = QStringLiteral("Écrit");  // composed here, decomposed below: one name
    ASSERT_TRUE(module->persist(settings));
    EXPECT_EQ(changed.size(), 1);
    settings.fontName = QStringLiteral("E\u0301crit");
    ASSERT_TRUE(module->persist(settings));
    settings.fontName = QStringLiteral("aa");
    ASSERT_TRUE(module->persist(settings));
    settings.fontName = QStringLiteral("Mono");
    ASSERT_TRUE(module->persist(settings));
    EXPECT_EQ(model.fontChoices(),
              (QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Mono"), QStringLiteral("SF Mono"),
                           QStringLiteral("aa"), QStringLiteral("Écrit"), QStringLiteral("E\u0301crit")}))
        << "capitals first, names never dropped";
    EXPECT_EQ(changed.size(), 3);
    // Beyond the basic plane: by code point, not by UTF-16 unit.
    EXPECT_EQ(NotesPaneModel::withFont({QStringLiteral("\U0001F600")}, QStringLiteral("\uFF21")),
              (QStringList{QStringLiteral("\uFF21"), QStringLiteral("\U0001F600")}));
}

TEST_F(SatellitePaneModelTest, AModelOutlivesItsModuleWithItsLastValues)
{
    auto module = std::make_unique<PaintModule>(installer, registrar, *store);
    auto& model = module->paneModel();
    EXPECT_EQ(model.module(), module.get());
    paint::PaintSettings settings;
    settings.undoLevels = 7;
    ASSERT_TRUE(module->persist(settings));
    // The model is the module's; keep a copy of the values and check the weak reference while it lives.
    const auto last = model.settings();
    EXPECT_EQ(last.undoLevels, 7);
    auto explorerModule = std::make_unique<ExplorerModule>(installer, *store, ExplorerModule::TrashProbe{});
    ExplorerPaneModel detached(explorerModule->currentSettings(), {}, explorer::TrashAccessStatus::granted,
                               explorerModule.get());
    EXPECT_EQ(detached.module(), explorerModule.get());
    explorerModule.reset();
    EXPECT_EQ(detached.module(), nullptr);
    EXPECT_EQ(detached.trashAccess(), explorer::TrashAccessStatus::granted);
}


TEST_F(SatellitePaneModelTest, PersistClampsEachRecord)
{
    auto explorerModule = std::make_unique<ExplorerModule>(installer, *store, ExplorerModule::TrashProbe{});
    for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-5, 1}, {51, 50}, {50, 50}, {1, 1}}) {
        explorer::ExplorerSettings settings;
        settings.recentsLimit = given;
        ASSERT_TRUE(explorerModule->persist(settings));
        EXPECT_EQ(stored(QStringLiteral("explorer.settings")).value(QStringLiteral("recentsLimit")).toInt(), kept)
            << given;
        EXPECT_EQ(explorerModule->pane().settings().recentsLimit, kept);
    }

    auto notesModule = std::make_unique<NotesModule>(installer, registrar, *store, fonts({}));
    notesModule->paneModel();
    const std::vector<std::tuple<double, qint64, double, qint64>> notesCases{
        {7.5, 0, 8, 1}, {80, 400, 72, 365}, {8, 1, 8, 1}, {72, 365, 72, 365}, {13, 30, 13, 30},
        {std::numeric_limits<double>::quiet_NaN(), -1, 8, 1}};
    for (const auto& [size, days, keptSize, keptDays] : notesCases) {
        notes::NotesSettings settings;
        settings.fontSize = size;
        settings.orphanRetentionDays = days;
        ASSERT_TRUE(notesModule->persist(settings));
        const auto record = stored(QStringLiteral("notes.settings"));
        EXPECT_EQ(record.value(QStringLiteral("fontSize")).toDouble(), keptSize) << size;
        EXPECT_EQ(record.value(QStringLiteral("orphanRetentionDays")).toInteger(), keptDays) << days;
        EXPECT_EQ(notesModule->paneModel().settings().fontSize, keptSize);
    }

    auto paintModule = std::make_unique<PaintModule>(installer, registrar, *store);
    paint::PaintSettings settings;
    settings.newWidth = 0;
    settings.undoLevels = 1000;
    ASSERT_TRUE(paintModule->persist(settings));
    EXPECT_EQ(stored(QStringLiteral("paint.settings")).value(QStringLiteral("newWidth")).toInteger(), 1);
    EXPECT_EQ(stored(QStringLiteral("paint.settings")).value(QStringLiteral("undoLevels")).toInteger(), 200);
    EXPECT_EQ(paintModule->paneModel().settings(), settings.validated());
}

TEST_F(SatellitePaneModelTest, ExplorerMembersTheAgentDoesNotModelSurviveAWrite)
{
    auto module = std::make_unique<ExplorerModule>(installer, *store, ExplorerModule::TrashProbe{});
    const auto pane = module->pane().settings();  // read before another program adds members
    memory->writeFromElsewhere(
        QByteArray(R"({"groupField":"kind","backspaceBehavior":"goBack","futureMember":{"x":[1,2]},"recentsLimit":9})"),
        QStringLiteral("explorer.settings"));
    auto edited = pane;
    edited.showsTooltips = false;
    ASSERT_TRUE(module->persist(edited));
    const auto record = stored(QStringLiteral("explorer.settings"));
    EXPECT_EQ(record.value(QStringLiteral("backspaceBehavior")).toString(), QStringLiteral("goBack"));
    EXPECT_EQ(record.value(QStringLiteral("futureMember")).toObject().value(QStringLiteral("x")).toArray().size(), 2);
    EXPECT_EQ(record.value(QStringLiteral("showsTooltips")).toBool(), false);
    EXPECT_EQ(record.value(QStringLiteral("recentsLimit")).toInt(), 10) << "the pane's own members are the pane's";
}

TEST_F(SatellitePaneModelTest, ARecordStoredElsewhereReachesThePaneOnlyWhenItDiffers)
{
    auto explorerModule = std::make_unique<ExplorerModule>(installer, *store, ExplorerModule::TrashProbe{});
    auto notesModule = std::make_unique<NotesModule>(installer, registrar, *store, fonts({}));
    auto paintModule = std::make_unique<PaintModule>(installer, registrar, *store);
    QSignalSpy explorerSettings(&explorerModule->pane(), &ExplorerPaneModel::settingsChanged);
    QSignalSpy notesSettings(&notesModule->paneModel(), &NotesPaneModel::settingsChanged);
    QSignalSpy paintSettings(&paintModule->paneModel(), &PaintPaneModel::settingsChanged);

    // Equal values (the defaults, written out) and an unrelated key: nothing.
    memory->writeFromElsewhere(QByteArray(R"({"recentsLimit":10})"), QStringLiteral("explorer.settings"));
    memory->writeFromElsewhere(QByteArray(R"({"fontSize":13})"), QStringLiteral("notes.settings"));
    memory->writeFromElsewhere(QByteArray(R"({"undoLevels":50})"), QStringLiteral("paint.settings"));
    memory->writeFromElsewhere(QByteArray("1"), QStringLiteral("unrelated"));
    drain();
    drain();
    EXPECT_EQ(explorerSettings.size() + notesSettings.size() + paintSettings.size(), 0);

    memory->writeFromElsewhere(QByteArray(R"({"recentsLimit":99})"), QStringLiteral("explorer.settings"));
    memory->writeFromElsewhere(QByteArray(R"({"fontSize":100})"), QStringLiteral("notes.settings"));
    memory->writeFromElsewhere(QByteArray(R"({"undoLevels":0})"), QStringLiteral("paint.settings"));
    QTRY_COMPARE(explorerSettings.size(), 1);
    QTRY_COMPARE(notesSettings.size(), 1);
    QTRY_COMPARE(paintSettings.size(), 1);
    EXPECT_EQ(explorerModule->pane().settings().recentsLimit, 50);
    EXPECT_EQ(notesModule->paneModel().settings().fontSize, 72);
    EXPECT_EQ(paintModule->paneModel().settings().undoLevels, 1);
}

}  // namespace
}  // namespace qv::satellites::test
