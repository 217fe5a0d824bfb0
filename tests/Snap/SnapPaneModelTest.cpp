#include <memory>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "Snap/LayoutStore.h"
#include "Snap/SnapPaneModel.h"
#include "SnapPrinters.h"
#include "SnapTestSupport.h"

using namespace qv;
using namespace qv::snap;

namespace {

using qv::test::customLayout;

const Layout& factory(const char* id)
{
    for (const Layout& layout : Layout::factoryCatalog())
        if (layout.id == QLatin1String(id))
            return layout;
    ADD_FAILURE() << id;
    return Layout::factoryCatalog().front();
}

/// The model over an in-memory settings store, with every write of "snap" counted.
class SnapPaneModelTest : public testing::Test {
protected:
    SnapPaneModelTest()
    {
        m_subscription = m_settings.observe(SnapSettings::key(), [this] { ++m_writes; });
    }

    /// Stores `record` and makes the model from it, as the module does; the store's writes are counted afresh.
    SnapPaneModel& make(const SnapSettings& record, SystemSettingControlling* system = nullptr)
    {
        EXPECT_TRUE(m_settings.save(record, SnapSettings::key()));
        m_model = std::make_unique<SnapPaneModel>(record.validated(), m_settings, m_layouts, system);
        m_writes = 0;
        return *m_model;
    }
    SnapSettings stored() const { return m_settings.load(SnapSettings::key(), SnapSettings{}); }

    SettingsStore m_settings{std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                             SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    LayoutStore m_layouts{m_settings};
    std::unique_ptr<SnapPaneModel> m_model;
    int m_writes = 0;
    Subscription m_subscription;
};

TEST_F(SnapPaneModelTest, ToggleStoresOnlyWhatChangedTheSelectionAndSixIsTheLimit)
{
    SnapPaneModel& model = make(SnapSettings{});
    ASSERT_EQ(model.selection().enabledIDs().size(), 6);
    QSignalSpy selection(&model, &SnapPaneModel::selectionChanged);

    model.toggle(QStringLiteral("half-v"));
    EXPECT_EQ(model.selection().enabledIDs(), Layout::defaultEnabledIDs()) << "a seventh is refused";
    EXPECT_EQ(m_writes, 0);
    EXPECT_EQ(selection.size(), 1) << "told even when nothing changed";

    model.toggle(QStringLiteral("thirds"));
    EXPECT_FALSE(model.selection().enabledIDs().contains(QStringLiteral("thirds")));
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(stored().enabledLayoutIDs, model.selection().enabledIDs());
    EXPECT_EQ(model.settings().enabledLayoutIDs, model.selection().enabledIDs());
}

TEST_F(SnapPaneModelTest, MoveRowsTurnsAListMoveIntoASelectionMove)
{
    struct Case {
        const char* name;
        QSet<qsizetype> rows;
        qsizetype offset;
        QStringList expected;
        int writes;
    };
    const QStringList start{QStringLiteral("half-h"), QStringLiteral("thirds"), QStringLiteral("quadrants")};
    const Case cases[] = {
        {"no rows", {}, 0, start, 0},
        {"down to the top",
         {2},
         0,
         {QStringLiteral("quadrants"), QStringLiteral("half-h"), QStringLiteral("thirds")},
         1},
        {"dropped below the next row",
         {0},
         2,
         {QStringLiteral("thirds"), QStringLiteral("half-h"), QStringLiteral("quadrants")},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettings record;
        record.enabledLayoutIDs = start;
        SnapPaneModel& model = make(record);
        model.moveRows(c.rows, c.offset);
        EXPECT_EQ(model.selection().enabledIDs(), c.expected);
        EXPECT_EQ(m_writes, c.writes);
        EXPECT_EQ(stored().enabledLayoutIDs, c.expected);
    }
}

TEST_F(SnapPaneModelTest, TheEditorOpensOnNewAndCustomLayoutsOnlyAndEveryOpeningIsNew)
{
    SnapSettings record;
    record.customLayouts = {customLayout("mine", "My halves")};
    SnapPaneModel& model = make(record);
    QSignalSpy editing(&model, &SnapPaneModel::editingChanged);

    model.openEditor(factory("half-h"));
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(editing.size(), 0);

    model.openEditor(std::nullopt);
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->state, EditorState(Grid{2, 1}));
    EXPECT_TRUE(model.editing()->state.rectangles().isEmpty());
    EXPECT_EQ(model.editing()->name, QString());
    EXPECT_FALSE(model.editing()->layoutID);
    const QUuid first = model.editing()->id;

    model.openEditor(customLayout("mine", "My halves"));
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->layoutID, QStringLiteral("mine"));
    EXPECT_EQ(model.editing()->name, QStringLiteral("My halves"));
    EXPECT_EQ(model.editing()->state.rectangles().size(), 2);
    EXPECT_NE(model.editing()->id, first);

    model.cancelEditing();
    model.cancelEditing();
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(editing.size(), 4) << "every assignment is told";
    EXPECT_EQ(m_writes, 0);
}

TEST_F(SnapPaneModelTest, ADuplicateIsStoredOnlyWhenSavedAsANewDisabledCustomLayout)
{
    SnapPaneModel& model = make(SnapSettings{});
    model.duplicate(factory("thirds"));
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->name, L::string(factory("thirds").nameKey));
    EXPECT_FALSE(model.editing()->layoutID);
    EXPECT_EQ(m_writes, 0);

    const auto built = model.editing()->state.build(QStringLiteral("COPY"), QStringLiteral("Copy of thirds"));
    ASSERT_TRUE(built);
    model.saveEdited(*built);
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(model.settings().customLayouts, QList<Layout>{*built});
    EXPECT_EQ(model.selection().all().last(), *built);
    EXPECT_FALSE(model.selection().enabledIDs().contains(QStringLiteral("COPY")));
}

TEST_F(SnapPaneModelTest, DeletingAnEnabledCustomLayoutRemovesItEverywhereInOneWrite)
{
    SnapSettings record;
    record.customLayouts = {customLayout("a", "A"), customLayout("b", "B")};
    record.enabledLayoutIDs = {QStringLiteral("half-h"), QStringLiteral("a"), QStringLiteral("b")};
    SnapPaneModel& model = make(record);

    model.deleteCustom(QStringLiteral("half-h"));
    EXPECT_EQ(m_writes, 0) << "a built-in identifier";
    model.deleteCustom(QStringLiteral("a"));
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(stored().customLayouts, QList<Layout>{customLayout("b", "B")});
    EXPECT_EQ(stored().enabledLayoutIDs, QStringList({QStringLiteral("half-h"), QStringLiteral("b")}));
    EXPECT_EQ(model.selection().enabledIDs(), stored().enabledLayoutIDs);
}

TEST_F(SnapPaneModelTest, ToggleTilingKeepsTheFailureUntilTheNextTry)
{
    {
        SnapPaneModel& model = make(SnapSettings{});
        model.toggleTiling();
        EXPECT_FALSE(model.systemError()) << "no controller: nothing";
    }
    FakeSystemSettingController system;
    system.applyError = SystemSettingError::notPermitted;
    SnapPaneModel& model = make(SnapSettings{}, &system);
    model.setTilingApplyFailed(true);
    QSignalSpy errors(&model, &SnapPaneModel::systemErrorChanged);
    model.toggleTiling();
    EXPECT_EQ(model.systemError(), QStringLiteral("notPermitted"));
    EXPECT_TRUE(model.tilingApplyFailed()) << "the module's flag";

    system.applyError.reset();
    model.toggleTiling();
    EXPECT_FALSE(model.systemError());
    EXPECT_EQ(system.appliedIDs, QStringList{SystemSetting::nativeTiling().id});
    EXPECT_EQ(errors.size(), 2);
    model.toggleTiling();
    EXPECT_EQ(system.restoredIDs, QStringList{SystemSetting::nativeTiling().id}) << "applied: the switch restores";
    EXPECT_EQ(m_writes, 0);
}

TEST_F(SnapPaneModelTest, AWriteShowsTheStoredRecordClamped)
{
    SnapPaneModel& model = make(SnapSettings{});
    QSignalSpy changed(&model, &SnapPaneModel::settingsChanged);
    model.update([](SnapSettings& s) { s.zoneMargin = 70; });
    EXPECT_EQ(model.settings().zoneMargin, 64);
    EXPECT_EQ(stored().zoneMargin, 64);
    EXPECT_EQ(changed.size(), 1);
    model.save();
    EXPECT_EQ(changed.size(), 1) << "equal again: not told";
    EXPECT_EQ(m_writes, 2);
}

}  // namespace
