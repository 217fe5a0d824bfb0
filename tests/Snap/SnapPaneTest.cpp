#include <memory>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/FakeSystemSettingController.h"
#include "Snap/DesktopSettingsOpening.h"
#include "Snap/LayoutEditorView.h"
#include "Snap/LayoutListModel.h"
#include "Snap/LayoutMiniature.h"
#include "Snap/LayoutStore.h"
#include "Snap/SnapPane.h"
#include "Snap/SnapPaneModel.h"

namespace qv::snap {
namespace {

QString key(const char* k)
{
    return QString::fromLatin1(k);
}
QString text(const char* k)
{
    return L::string(key(k));
}

Layout custom(const char* id, const char* name)
{
    return Layout{QString::fromUtf8(id), QString::fromUtf8(name), {2, 1}, {{0, 0, 0.5, 1}, {0.5, 0, 0.5, 1}}, false};
}

class RecordingDesktopSettings final : public DesktopSettingsOpening {
public:
    bool installed = true;
    int opened = 0;
    bool canOpen() const override { return installed; }
    void open() override { ++opened; }
};

/// The page over a model on an in-memory store, every write of "snap" counted.
class SnapPaneTest : public ::testing::Test {
protected:
    SnapPaneTest()
    {
        m_subscription = m_settings.observe(SnapSettings::key(), [this] { ++m_writes; });
    }

    SnapPane& make(const SnapSettings& record, SystemSettingControlling* system = nullptr)
    {
        EXPECT_TRUE(m_settings.save(record, SnapSettings::key()));
        m_pane.reset();
        m_model = std::make_unique<SnapPaneModel>(stored(), m_settings, m_layouts, system);
        m_pane = std::make_unique<SnapPane>(*m_model, ModulePaneContext{}, m_desktop);
        m_writes = 0;
        return *m_pane;
    }
    SnapSettings stored() const { return m_settings.load(SnapSettings::key(), SnapSettings{}).validated(); }
    template <typename T>
    T* find(const QString& name) const
    {
        T* found = m_pane->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QCheckBox* layoutBox(const char* id) const { return find<QCheckBox>(key("snap.prefs.layouts.enabled.") + key(id)); }
    /// Runs the queued work of a drop or a removal.
    static void settle() { QCoreApplication::processEvents(); }

    SettingsStore m_settings{std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                             SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    LayoutStore m_layouts{m_settings};
    RecordingDesktopSettings m_desktop;
    std::unique_ptr<SnapPaneModel> m_model;
    std::unique_ptr<SnapPane> m_pane;
    int m_writes = 0;
    Subscription m_subscription;
};

TEST_F(SnapPaneTest, WithThePanelOffItsControlsAreDisabledButShowTheirValues)
{
    for (const bool panel : {true, false}) {
        SCOPED_TRACE(panel ? "panel on" : "panel off");
        SnapSettings record;
        record.layoutPanelEnabled = panel;
        record.triggersEnabled = {{SnapTrigger::topEdge, false},
                                  {SnapTrigger::panelShortcut, true},
                                  {SnapTrigger::edges, true},
                                  {SnapTrigger::directShortcuts, false},
                                  {SnapTrigger::zoomButtonHover, true}};
        record.panelSize = PanelSize::medium;
        record.panelPosition = PanelPosition::bottom;
        make(record);
        for (const char* k : {"snap.trigger.panelShortcut", "snap.trigger.zoomButtonHover"}) {
            EXPECT_EQ(find<QCheckBox>(key(k))->isEnabled(), panel) << k;
            EXPECT_TRUE(find<QCheckBox>(key(k))->isChecked()) << k;
        }
        EXPECT_TRUE(find<QCheckBox>(key("snap.trigger.topEdge"))->isEnabled());
        EXPECT_FALSE(find<QCheckBox>(key("snap.trigger.topEdge"))->isChecked());
        EXPECT_TRUE(find<QCheckBox>(key("snap.trigger.edges"))->isEnabled());
        EXPECT_TRUE(find<QCheckBox>(key("snap.trigger.directShortcuts"))->isEnabled());
        EXPECT_EQ(find<QWidget>(key("snap.prefs.panel.size"))->isEnabled(), panel);
        EXPECT_TRUE(find<QPushButton>(key("snap.prefs.panel.size.medium"))->isChecked());
        EXPECT_FALSE(find<QPushButton>(key("snap.prefs.panel.size.large"))->isChecked());
        EXPECT_EQ(find<QComboBox>(key("snap.prefs.panel.position"))->isEnabled(), panel);
        EXPECT_EQ(find<QComboBox>(key("snap.prefs.panel.position"))->currentIndex(), 1);
        EXPECT_EQ(find<QCheckBox>(key("snap.prefs.panel.enabled"))->isChecked(), panel);
    }
}

TEST_F(SnapPaneTest, EveryControlWritesTheStoredRecordOnce)
{
    make(SnapSettings{});
    find<QCheckBox>(key("snap.trigger.topEdge"))->click();
    EXPECT_FALSE(stored().isOn(SnapTrigger::topEdge));
    find<QPushButton>(key("snap.prefs.panel.size.small"))->click();
    EXPECT_EQ(stored().panelSize, PanelSize::small);
    find<QComboBox>(key("snap.prefs.panel.position"))->setCurrentIndex(1);
    EXPECT_EQ(stored().panelPosition, PanelPosition::bottom);
    find<QCheckBox>(key("snap.prefs.snapAssist"))->click();
    EXPECT_FALSE(stored().snapAssistEnabled);
    find<QCheckBox>(key("snap.prefs.groupActions"))->click();
    EXPECT_FALSE(stored().groupActionsEnabled);
    find<QCheckBox>(key("snap.prefs.panel.enabled"))->click();
    EXPECT_FALSE(stored().layoutPanelEnabled);
    EXPECT_EQ(m_writes, 6);
    EXPECT_FALSE(find<QCheckBox>(key("snap.trigger.panelShortcut"))->isEnabled()) << "shows the stored record";
}

TEST_F(SnapPaneTest, SteppersShowTheTruncatedValueAndStepWholeNumbers)
{
    SnapSettings record;
    record.zoneMargin = 7.9;
    record.panelCloseDelay = 1.0;
    make(record);
    auto* margin = find<QSpinBox>(key("snap.prefs.zoneMargin"));
    EXPECT_EQ(margin->value(), 7);
    EXPECT_EQ(margin->minimum(), 0);
    EXPECT_EQ(margin->maximum(), 64);
    EXPECT_EQ(find<QLabel>(key("snap.prefs.zoneMargin.value"))->text(), text("snap.prefs.zoneMargin.value").arg(7));
    EXPECT_EQ(find<QLabel>(key("snap.prefs.panelCloseDelay.value"))->text(),
              text("snap.prefs.panelCloseDelay.value.one").arg(1));
    EXPECT_EQ(m_writes, 0) << "showing is not writing";

    margin->stepUp();
    EXPECT_EQ(stored().zoneMargin, 8.0);
    EXPECT_EQ(m_writes, 1);
    auto* band = find<QSpinBox>(key("snap.prefs.edgeBand"));
    EXPECT_EQ(band->minimum(), 4);
    band->setValue(4);
    band->stepDown();
    EXPECT_EQ(stored().edgeBand, 4.0);
    auto* delay = find<QSpinBox>(key("snap.prefs.panelCloseDelay"));
    EXPECT_EQ(delay->maximum(), 10);
    delay->stepUp();
    EXPECT_EQ(stored().panelCloseDelay, 2.0);
    EXPECT_EQ(find<QLabel>(key("snap.prefs.panelCloseDelay.value"))->text(),
              text("snap.prefs.panelCloseDelay.value").arg(2));
}

TEST_F(SnapPaneTest, SixEnabledLayoutsShowTheLimitAndDisableTheUncheckedRows)
{
    make(SnapSettings{});
    ASSERT_EQ(m_model->selection().enabledIDs().size(), 6);
    EXPECT_FALSE(find<QLabel>(key("snap.prefs.layouts.limit"))->isHidden());
    for (const LayoutSelectionModel::Row& row : m_model->selection().rows()) {
        const QString name = key("snap.prefs.layouts.enabled.") + row.layout.id;
        EXPECT_EQ(find<QCheckBox>(name)->isEnabled(), row.isEnabled) << name.toStdString();
        EXPECT_EQ(find<QCheckBox>(name)->isChecked(), row.isEnabled);
        EXPECT_EQ(find<QLabel>(key("snap.prefs.layouts.reorderHint.") + row.layout.id)->isHidden(), !row.isEnabled);
    }

    layoutBox("thirds")->click();
    settle();
    EXPECT_EQ(m_writes, 1);
    EXPECT_EQ(m_model->selection().enabledIDs().size(), 5);
    EXPECT_TRUE(find<QLabel>(key("snap.prefs.layouts.limit"))->isHidden());
    for (const LayoutSelectionModel::Row& row : m_model->selection().rows())
        EXPECT_TRUE(find<QCheckBox>(key("snap.prefs.layouts.enabled.") + row.layout.id)->isEnabled());
    EXPECT_FALSE(layoutBox("thirds")->isChecked());
}

TEST_F(SnapPaneTest, FactoryRowsOfferDuplicateAndCustomRowsEditAndDelete)
{
    SnapSettings record;
    record.customLayouts = {custom("MINE", "My halves")};
    make(record);
    const auto has = [this](const QString& name) { return m_pane->findChild<QPushButton*>(name) != nullptr; };
    EXPECT_TRUE(has(key("snap.prefs.layouts.duplicate.thirds")));
    EXPECT_FALSE(has(key("snap.prefs.layouts.edit.thirds")));
    EXPECT_FALSE(has(key("snap.prefs.layouts.delete.thirds")));
    EXPECT_FALSE(has(key("snap.prefs.layouts.duplicate.MINE")));
    EXPECT_TRUE(has(key("snap.prefs.layouts.edit.MINE")));
    EXPECT_TRUE(has(key("snap.prefs.layouts.delete.MINE")));
    EXPECT_EQ(layoutBox("MINE")->text(), QStringLiteral("My halves")) << "a custom name as typed";
    EXPECT_EQ(layoutBox("thirds")->text(), text("snap.layout.thirds"));

    find<QPushButton>(key("snap.prefs.layouts.delete.MINE"))->click();
    settle();
    EXPECT_TRUE(stored().customLayouts.isEmpty());
    EXPECT_EQ(m_pane->findChild<QCheckBox*>(key("snap.prefs.layouts.enabled.MINE")), nullptr);
}

TEST_F(SnapPaneTest, TheLayoutsHelpNamesTheShortcutOnlyWhileItsTriggerIsOn)
{
    const QString shortcut = SnapSettings::defaultPanelShortcut().modifiers.displayName() + displayName(KeyCode::space);
    struct Case {
        bool trigger;
        bool panel;
        QString expected;
    };
    const Case cases[] = {
        {true, true, text("snap.prefs.layouts.help").arg(shortcut)},
        {true, false, text("snap.prefs.layouts.help").arg(shortcut)},
        {false, true, text("snap.prefs.layouts.help.noShortcut")},
    };
    for (const Case& c : cases) {
        SnapSettings record;
        record.triggersEnabled[SnapTrigger::panelShortcut] = c.trigger;
        record.layoutPanelEnabled = c.panel;
        make(record);
        EXPECT_EQ(find<QLabel>(key("snap.prefs.layouts.help"))->text(), c.expected);
    }
    EXPECT_TRUE(text("snap.prefs.layouts.help").arg(shortcut).contains(shortcut));
}

TEST_F(SnapPaneTest, TheMiniatureInsetsEachZoneOnePoint)
{
    const Layout whole{QStringLiteral("w"), QStringLiteral("w"), {1, 1}, {{0, 0, 1, 1}}, false};
    EXPECT_EQ(LayoutMiniature::shapes(whole), (QList<QRectF>{QRectF(1, 1, 46, 28)}));
    EXPECT_EQ(LayoutMiniature::shapes(custom("h", "h")), (QList<QRectF>{QRectF(1, 1, 22, 28), QRectF(25, 1, 22, 28)}));
    const Layout none{QStringLiteral("n"), QStringLiteral("n"), {1, 1}, {}, false};
    EXPECT_TRUE(LayoutMiniature::shapes(none).isEmpty());
    // A zone thinner than two points shrinks to its middle instead of turning inside out.
    const Layout thin{QStringLiteral("t"), QStringLiteral("t"), {1, 1}, {{0, 0, 1.0 / 48, 1}}, false};
    EXPECT_EQ(LayoutMiniature::shapes(thin), (QList<QRectF>{QRectF(0.5, 1, 0, 28)}));
}

TEST_F(SnapPaneTest, TheNativeTilingSectionNeedsAControllerThatCanApplyIt)
{
    struct Case {
        const char* name;
        bool controller;
        bool canChange;
        bool canApply;
        bool present;
    };
    const Case cases[] = {
        {"no controller", false, true, true, false},
        {"cannot change", true, false, true, false},
        {"schema missing", true, true, false, false},
        {"all there", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystemSettingController controller;
        controller.changeAllowed = c.canChange;
        controller.applyPossible = c.canApply;
        make(SnapSettings{}, c.controller ? &controller : nullptr);
        EXPECT_EQ(m_pane->findChild<QCheckBox*>(key("setting.nativeTiling.disable")) != nullptr, c.present);
        EXPECT_EQ(m_pane->findChild<QGroupBox*>(key("snap.prefs.nativeTiling")) != nullptr, c.present);
        m_pane.reset();
    }
}

TEST_F(SnapPaneTest, AFailedToggleShowsTheErrorAndTheDesktopSettingsButton)
{
    FakeSystemSettingController controller;
    controller.applyError = SystemSettingError::notPermitted;
    make(SnapSettings{}, &controller);
    auto* toggle = find<QCheckBox>(key("setting.nativeTiling.disable"));
    auto* error = find<QLabel>(key("snap.prefs.systemError"));
    auto* applyFailed = find<QLabel>(key("snap.prefs.tilingApplyFailed"));
    auto* open = find<QPushButton>(key("snap.prefs.openDesktopSettings"));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(open->isHidden());

    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "the switch shows the controller's truth";
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), *m_model->systemError());
    EXPECT_FALSE(open->isHidden());
    open->click();
    EXPECT_EQ(m_desktop.opened, 1);

    // Without the desktop's settings program there is nothing to offer.
    m_desktop.installed = false;
    m_model->setTilingApplyFailed(true);
    EXPECT_TRUE(open->isHidden());
    m_desktop.installed = true;

    controller.applyError.reset();
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(error->isHidden()) << "a successful toggle clears the error";
    EXPECT_TRUE(applyFailed->isHidden()) << "applied now";
    EXPECT_TRUE(open->isHidden());

    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(applyFailed->isHidden()) << "the start's failure counts again once not applied";
    EXPECT_FALSE(open->isHidden());
    m_model->setTilingApplyFailed(false);
    EXPECT_TRUE(applyFailed->isHidden());
    EXPECT_TRUE(open->isHidden());
}

TEST_F(SnapPaneTest, TheEditorSheetIsOpenExactlyWhileTheModelEdits)
{
    make(SnapSettings{});
    EXPECT_EQ(m_pane->editorSheet(), nullptr);
    find<QPushButton>(key("snap.prefs.layouts.duplicate.thirds"))->click();
    LayoutEditorView* sheet = m_pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->name(), text("snap.layout.thirds"));
    EXPECT_EQ(sheet->state().grid(), (Grid{3, 1}));

    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(m_model->editing());
    EXPECT_EQ(m_pane->editorSheet(), nullptr);
    EXPECT_EQ(m_writes, 0);

    find<QPushButton>(key("snap.prefs.layouts.new"))->click();
    sheet = m_pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->state().grid(), (Grid{2, 1}));
    EXPECT_EQ(sheet->name(), QString());
    sheet->findChild<QComboBox*>(key("snap.editor.duplicate"))->setCurrentIndex(1);
    sheet->findChild<QLineEdit*>(key("snap.editor.name"))->setText(QStringLiteral("Copied"));
    sheet->save();
    settle();
    EXPECT_EQ(m_pane->editorSheet(), nullptr);
    ASSERT_EQ(stored().customLayouts.size(), 1);
    const Layout saved = stored().customLayouts.front();
    EXPECT_EQ(saved.nameKey, QStringLiteral("Copied"));
    EXPECT_FALSE(m_model->selection().enabledIDs().contains(saved.id)) << "a new layout starts switched off";
    ASSERT_NE(layoutBox(saved.id.toLatin1().constData()), nullptr);

    // Editing it again opens a new sheet on the stored cells under the same identifier.
    find<QPushButton>(key("snap.prefs.layouts.edit.") + saved.id)->click();
    sheet = m_pane->editorSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->name(), QStringLiteral("Copied"));
    sheet->findChild<QLineEdit*>(key("snap.editor.name"))->setText(QStringLiteral("Renamed"));
    QTest::keyClick(sheet->findChild<QLineEdit*>(key("snap.editor.name")), Qt::Key_Return);
    settle();
    ASSERT_EQ(stored().customLayouts.size(), 1);
    EXPECT_EQ(stored().customLayouts.front().id, saved.id);
    EXPECT_EQ(stored().customLayouts.front().nameKey, QStringLiteral("Renamed"));
}

TEST_F(SnapPaneTest, TheListDragsOnlyEnabledRowsAndDropsOnlyAmongThem)
{
    SnapSettings record;
    record.enabledLayoutIDs = {QStringLiteral("half-h"), QStringLiteral("thirds"), QStringLiteral("quadrants")};
    make(record);
    LayoutListModel* list = m_pane->layoutsModel();
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Warning);
    ASSERT_EQ(m_pane->layoutsList()->model(), list);
    EXPECT_TRUE(list->flags(list->index(0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(list->flags(list->index(3)) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(list->mimeData({list->index(3)}), nullptr) << "a disabled row is not dragged";

    // The third enabled row dropped before the first.
    std::unique_ptr<QMimeData> third(list->mimeData({list->index(2)}));
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(list->canDropMimeData(third.get(), Qt::MoveAction, 5, 0, {})) << "among the disabled rows";
    EXPECT_FALSE(list->dropMimeData(third.get(), Qt::MoveAction, 5, 0, {}));
    QMimeData foreign;
    foreign.setData(LayoutListModel::mimeType(), "0;2");
    EXPECT_FALSE(list->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {})) << "rows from another list";
    settle();
    EXPECT_EQ(m_writes, 0);

    EXPECT_TRUE(list->dropMimeData(third.get(), Qt::MoveAction, 0, 0, {}));
    settle();
    EXPECT_EQ(m_writes, 1);
    const QStringList moved{QStringLiteral("quadrants"), QStringLiteral("half-h"), QStringLiteral("thirds")};
    EXPECT_EQ(stored().enabledLayoutIDs, moved);
    EXPECT_EQ(list->data(list->index(0), LayoutListModel::IdRole).toString(), QStringLiteral("quadrants"));

    // The first dropped after the last enabled row.
    std::unique_ptr<QMimeData> first(list->mimeData({list->index(0)}));
    EXPECT_TRUE(list->dropMimeData(first.get(), Qt::MoveAction, 3, 0, {}));
    settle();
    EXPECT_EQ(stored().enabledLayoutIDs,
              (QStringList{QStringLiteral("half-h"), QStringLiteral("thirds"), QStringLiteral("quadrants")}));
}

}  // namespace
}  // namespace qv::snap
