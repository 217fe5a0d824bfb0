#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Snap/SnapSettings.h"
#include "SnapPrinters.h"
#include "SnapTestSupport.h"

using namespace qv;
using namespace qv::snap;
using qv::test::LogCapture;

namespace {

const QString kSettings = QStringLiteral("app.quorvelle.settings");
using qv::test::kControlOption;

// Decodes a record from JSON text the way SettingsStore::load does, the test failing on text that is no JSON.
SnapSettings decoded(const char* text)
{
    auto record = json::decodeBytes<SnapSettings>(QByteArray(text));
    EXPECT_TRUE(record.has_value()) << text;
    return record ? *record : SnapSettings{};
}

Layout custom(const char* id, Grid grid, QList<Zone> zones, bool isFactory = false)
{
    return Layout{QString::fromUtf8(id), QStringLiteral("Mine"), grid, std::move(zones), isFactory};
}

// A record with every field away from its default.
SnapSettings fullRecord()
{
    SnapSettings s;
    s.enabledLayoutIDs = {QStringLiteral("thirds"), QStringLiteral("mine")};
    s.zoneMargin = 4.5;
    s.panelCloseDelay = 3.25;
    s.edgeBand = 12;
    s.triggersEnabled = {{SnapTrigger::topEdge, false},
                         {SnapTrigger::panelShortcut, true},
                         {SnapTrigger::edges, false},
                         {SnapTrigger::directShortcuts, false},
                         {SnapTrigger::zoomButtonHover, true}};
    s.snapAssistEnabled = false;
    s.groupActionsEnabled = false;
    s.panelShortcut = HotkeyBinding{KeyCode::k, {ModifierCombo::command, ModifierCombo::shift}};
    s.directBindings[QStringLiteral("direct.up")] = HotkeyBinding{KeyCode::w, ModifierCombo::command};
    s.groupRestoreBindings[QStringLiteral("group.4")] = HotkeyBinding{KeyCode::nine, kControlOption};
    s.customLayouts = {custom("mine", {3, 2}, {{0, 0, 2.0 / 3.0, 1}, {2.0 / 3.0, 0, 1.0 / 3.0, 1}})};
    s.layoutPanelEnabled = false;
    s.panelSize = PanelSize::small;
    s.panelPosition = PanelPosition::bottom;
    return s;
}

std::unique_ptr<SettingsStore> memorySettings(std::shared_ptr<InMemoryStore> store)
{
    return std::make_unique<SettingsStore>(
        store, PreferencesChanged::notificationName,
        SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
}

}  // namespace

TEST(SnapSettingsTest, DefaultRecord)
{
    const SnapSettings s;
    EXPECT_EQ(s.enabledLayoutIDs, Layout::defaultEnabledIDs());
    EXPECT_EQ(s.panelShortcut, (HotkeyBinding{KeyCode::space, kControlOption}));
    for (const SnapTrigger t : allCases<SnapTrigger>())
        EXPECT_EQ(s.isOn(t), t != SnapTrigger::zoomButtonHover) << rawString(t).toStdString();
    const QMap<QString, KeyCode> factoryKeys{{"direct.left", KeyCode::left}, {"direct.right", KeyCode::right},
                                             {"direct.up", KeyCode::up},     {"direct.down", KeyCode::down},
                                             {"group.1", KeyCode::one},      {"group.2", KeyCode::two},
                                             {"group.3", KeyCode::three},    {"group.4", KeyCode::four}};
    EXPECT_EQ(s.directBindings.size() + s.groupRestoreBindings.size(), factoryKeys.size());
    for (auto it = factoryKeys.begin(); it != factoryKeys.end(); ++it) {
        const auto& map = it.key().startsWith(QLatin1String("direct.")) ? s.directBindings : s.groupRestoreBindings;
        EXPECT_EQ(map.value(it.key()), (HotkeyBinding{it.value(), kControlOption})) << it.key().toStdString();
    }
    EXPECT_EQ(s.panelAppearance(), (PanelAppearance{PanelSize::large, PanelPosition::top}));

    LogCapture logs;
    EXPECT_EQ(s.validated(), s);
    EXPECT_TRUE(logs.messages().isEmpty());
}

TEST(SnapSettingsTest, NothingStoredOrNoObjectGivesTheDefaultSilently)
{
    auto store = std::make_shared<InMemoryStore>();
    auto settings = memorySettings(store);
    LogCapture logs;
    EXPECT_EQ(settings->load(SnapSettings::key(), SnapSettings{}), SnapSettings{});
    for (const char* stored : {"not json", "[1,2]", "\"snap\"", "null"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(store->set(QByteArray(stored), SnapSettings::key()));
        EXPECT_EQ(settings->load(SnapSettings::key(), SnapSettings{}), SnapSettings{});
    }
    EXPECT_TRUE(logs.messages().isEmpty());
}

TEST(SnapSettingsTest, StoredFormOfTheDefault)
{
    // Peers and hand edits read this form: every key, bindings as objects, triggers as name/value pairs.
    EXPECT_EQ(
        json::encodeBytes(SnapSettings{}),
        QByteArray(R"({"enabledLayoutIDs":["half-h","70-30-left","half-left-two-right","half-top-two-bottom",)"
                   R"("thirds","quadrants"],"zoneMargin":1,"panelCloseDelay":2,"edgeBand":8,)"
                   R"("triggersEnabled":["topEdge",true,"panelShortcut",true,"edges",true,"directShortcuts",true,)"
                   R"("zoomButtonHover",false],"snapAssistEnabled":true,"groupActionsEnabled":true,)"
                   R"("panelShortcut":{"key":49,"modifiers":3},"directBindings":{"direct.down":{"key":125,)"
                   R"("modifiers":3},"direct.left":{"key":123,"modifiers":3},"direct.right":{"key":124,)"
                   R"("modifiers":3},"direct.up":{"key":126,"modifiers":3}},"groupRestoreBindings":{"group.1":)"
                   R"({"key":18,"modifiers":3},"group.2":{"key":19,"modifiers":3},"group.3":{"key":20,)"
                   R"("modifiers":3},"group.4":{"key":21,"modifiers":3}},"customLayouts":[],)"
                   R"("layoutPanelEnabled":true,"panelSize":"large","panelPosition":"top"})"));
}

TEST(SnapSettingsTest, EncodeThenDecodeGivesTheSameRecord)
{
    const SnapSettings records[] = {SnapSettings{}, fullRecord()};
    LogCapture logs;
    for (const SnapSettings& record : records) {
        const auto back = json::decodeBytes<SnapSettings>(json::encodeBytes(record));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, record);
        EXPECT_EQ(back->validated(), record);
    }
    EXPECT_TRUE(logs.messages().isEmpty());
}

TEST(SnapSettingsTest, DecodesEachKeyLeniently)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(SnapSettings&)> expected;
        QStringList lines;
    };
    const auto ids = [](std::initializer_list<const char*> list) {
        QStringList out;
        for (const char* id : list)
            out.append(QString::fromUtf8(id));
        return out;
    };
    const Case cases[] = {
        {"missing edgeBand", R"({"zoneMargin":3})", [](SnapSettings& s) { s.zoneMargin = 3; }, {}},
        {"null counts as absent",
         R"({"zoneMargin":null,"panelSize":null,"customLayouts":null})",
         [](SnapSettings&) {},
         {}},
        {"a non-string identifier costs the whole list",
         R"({"enabledLayoutIDs":["thirds",7]})",
         [](SnapSettings&) {},
         {"preferência 'enabledLayoutIDs' ignorada: item 1: esperava texto, encontrou número"}},
        {"stored identifiers as they are",
         R"({"enabledLayoutIDs":["thirds","thirds","gone"]})",
         [&](SnapSettings& s) {
             s.enabledLayoutIDs = ids({"thirds", "thirds", "gone"});
         },
         {}},
        {"numbers as stored, out of range too",
         R"({"zoneMargin":-5,"panelCloseDelay":30,"edgeBand":2})",
         [](SnapSettings& s) {
             s.zoneMargin = -5;
             s.panelCloseDelay = 30;
             s.edgeBand = 2;
         },
         {}},
        {"an unreadable number",
         R"({"panelCloseDelay":"2"})",
         [](SnapSettings&) {},
         {"preferência 'panelCloseDelay' ignorada: esperava número, encontrou texto"}},
        {"one trigger off",
         R"({"triggersEnabled":["edges",false]})",
         [](SnapSettings& s) { s.triggersEnabled[SnapTrigger::edges] = false; },
         {}},
        {"unknown name skipped with its value",
         R"({"triggersEnabled":["nonsense",true,"zoomButtonHover",true]})",
         [](SnapSettings& s) { s.triggersEnabled[SnapTrigger::zoomButtonHover] = true; },
         {}},
        {"pairs do not realign", R"({"triggersEnabled":["edges","topEdge",false]})", [](SnapSettings&) {}, {}},
        {"a later pair wins", R"({"triggersEnabled":["edges",false,"edges",true]})", [](SnapSettings&) {}, {}},
        {"placeholders skip their pair",
         R"({"triggersEnabled":[1,"edges","topEdge",false,null,true,"edges",false,"directShortcuts"]})",
         [](SnapSettings& s) {
             s.triggersEnabled[SnapTrigger::topEdge] = false;
             s.triggersEnabled[SnapTrigger::edges] = false;
         },
         {}},
        {"triggers stored as an object",
         R"({"triggersEnabled":{"edges":false}})",
         [](SnapSettings&) {},
         {"preferência 'triggersEnabled' ignorada: esperava lista, encontrou objeto"}},
        {"booleans",
         R"({"snapAssistEnabled":false,"groupActionsEnabled":0,"layoutPanelEnabled":false})",
         [](SnapSettings& s) {
             s.snapAssistEnabled = false;
             s.layoutPanelEnabled = false;
         },
         {"preferência 'groupActionsEnabled' ignorada: esperava booleano, encontrou número"}},
        {"a shortcut without modifiers member",
         R"({"panelShortcut":{"key":49}})",
         [](SnapSettings&) {},
         {"preferência 'panelShortcut' ignorada: chave 'modifiers' ausente"}},
        {"a shortcut outside the key table",
         R"({"panelShortcut":{"key":10,"modifiers":3}})",
         [](SnapSettings&) {},
         {"preferência 'panelShortcut' ignorada: 'key': valor desconhecido 10"}},
        {"one direct binding stored",
         R"({"directBindings":{"direct.up":{"key":13,"modifiers":8}}})",
         [](SnapSettings& s) {
             s.directBindings["direct.up"] = HotkeyBinding{KeyCode::w, ModifierCombo::command};
         },
         {}},
        {"an action outside the table survives decoding",
         R"({"directBindings":{"direct.diagonal":{"key":13,"modifiers":8}}})",
         [](SnapSettings& s) {
             s.directBindings["direct.diagonal"] = HotkeyBinding{KeyCode::w, ModifierCombo::command};
         },
         {}},
        {"an unreadable binding entry",
         R"({"directBindings":{"direct.left":"left","direct.right":{"key":2,"modifiers":1}}})",
         [](SnapSettings& s) {
             s.directBindings["direct.right"] = HotkeyBinding{KeyCode::d, ModifierCombo::control};
         },
         {"preferência 'directBindings': 1 entrada(s) ignorada(s)"}},
        {"group bindings not an object",
         R"({"groupRestoreBindings":[1]})",
         [](SnapSettings&) {},
         {"preferência 'groupRestoreBindings' ignorada: esperava dicionário, encontrou lista"}},
        {"a custom layout without zones",
         R"({"customLayouts":[{"id":"a","nameKey":"A","grid":{"columns":1,"rows":1},"isFactory":false},)"
         R"({"id":"b","nameKey":"B","grid":{"columns":1,"rows":1},"zones":[],"isFactory":true}]})",
         [](SnapSettings& s) {
             s.customLayouts = {custom("b", {1, 1}, {}, true)};
             s.customLayouts[0].nameKey = "B";
         },
         {"preferência 'customLayouts': 1 item(ns) ignorado(s)"}},
        {"panel size and position",
         R"({"panelSize":"huge","panelPosition":"bottom"})",
         [](SnapSettings& s) { s.panelPosition = PanelPosition::bottom; },
         {"preferência 'panelSize' ignorada: valor desconhecido 'huge'"}},
        {"bad keys are logged in field order",
         R"({"panelPosition":1,"edgeBand":true,"customLayouts":{},"enabledLayoutIDs":"thirds"})",
         [](SnapSettings&) {},
         {"preferência 'enabledLayoutIDs' ignorada: esperava lista, encontrou texto",
          "preferência 'edgeBand' ignorada: esperava número, encontrou booleano",
          "preferência 'customLayouts' ignorada: esperava lista, encontrou objeto",
          "preferência 'panelPosition' ignorada: esperava texto, encontrou número"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        SnapSettings expected;
        c.expected(expected);
        EXPECT_EQ(decoded(c.json), expected);
        EXPECT_EQ(logs.messages(), c.lines);
        EXPECT_EQ(logs.messages(kSettings), c.lines);
    }
}

TEST(SnapSettingsTest, ValidationNormalises)
{
    struct Case {
        const char* name;
        std::function<void(SnapSettings&)> stored;
        std::function<void(SnapSettings&)> expected;
    };
    const auto ids = [](const char* joined) {
        return QString::fromUtf8(joined).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    const Case cases[] = {
        {"repeats dropped in order", [&](SnapSettings& s) { s.enabledLayoutIDs = ids("thirds,thirds,half-h"); },
         [&](SnapSettings& s) { s.enabledLayoutIDs = ids("thirds,half-h"); }},
        {"the first six of eight", [&](SnapSettings& s) { s.enabledLayoutIDs = ids("a,b,c,d,e,f,g,h"); },
         [&](SnapSettings& s) { s.enabledLayoutIDs = ids("a,b,c,d,e,f"); }},
        {"repeats do not count towards six", [&](SnapSettings& s) { s.enabledLayoutIDs = ids("a,a,b,b,c,d,e,f,g"); },
         [&](SnapSettings& s) { s.enabledLayoutIDs = ids("a,b,c,d,e,f"); }},
        {"an empty list stays empty", [](SnapSettings& s) { s.enabledLayoutIDs.clear(); },
         [](SnapSettings& s) { s.enabledLayoutIDs.clear(); }},
        {"an unknown identifier stays", [&](SnapSettings& s) { s.enabledLayoutIDs = ids("deleted-custom,thirds"); },
         [&](SnapSettings& s) { s.enabledLayoutIDs = ids("deleted-custom,thirds"); }},
        {"built-in and empty custom layouts go, shared identifiers stay",
         [](SnapSettings& s) {
             s.customLayouts = {custom("x", {2, 1}, {{0, 0, 0.5, 1}}), custom("f", {2, 1}, {{0, 0, 0.5, 1}}, true),
                                custom("e", {2, 1}, {}), custom("x", {1, 1}, {{0, 0, 1, 1}})};
         },
         [](SnapSettings& s) {
             s.customLayouts = {custom("x", {2, 1}, {{0, 0, 0.5, 1}}), custom("x", {1, 1}, {{0, 0, 1, 1}})};
         }},
        {"the direct map holds exactly the factory actions",
         [](SnapSettings& s) {
             s.directBindings = {{"direct.up", HotkeyBinding{KeyCode::w, ModifierCombo::command}},
                                 {"direct.diagonal", HotkeyBinding{KeyCode::e, ModifierCombo::command}}};
         },
         [](SnapSettings& s) {
             s.directBindings["direct.up"] = HotkeyBinding{KeyCode::w, ModifierCombo::command};
         }},
        {"the group map too",
         [](SnapSettings& s) {
             s.groupRestoreBindings = {{"group.5", HotkeyBinding{KeyCode::five, kControlOption}}};
         },
         [](SnapSettings&) {}},
        {"shift alone is a modifier key",
         [](SnapSettings& s) {
             s.panelShortcut = HotkeyBinding{KeyCode::f5, ModifierCombo::shift};
         },
         [](SnapSettings& s) {
             s.panelShortcut = HotkeyBinding{KeyCode::f5, ModifierCombo::shift};
         }},
        {"numbers below their ranges",
         [](SnapSettings& s) {
             s.zoneMargin = -5;
             s.panelCloseDelay = 0.5;
             s.edgeBand = 2;
         },
         [](SnapSettings& s) {
             s.zoneMargin = 0;
             s.panelCloseDelay = 1;
             s.edgeBand = 4;
         }},
        {"numbers above their ranges",
         [](SnapSettings& s) {
             s.zoneMargin = 100;
             s.panelCloseDelay = 30;
             s.edgeBand = 100;
         },
         [](SnapSettings& s) {
             s.zoneMargin = 64;
             s.panelCloseDelay = 10;
             s.edgeBand = 64;
         }},
        {"the rest unchanged",
         [](SnapSettings& s) {
             s.triggersEnabled = {{SnapTrigger::edges, false}};
             s.snapAssistEnabled = false;
             s.groupActionsEnabled = false;
             s.layoutPanelEnabled = false;
             s.panelSize = PanelSize::medium;
             s.panelPosition = PanelPosition::bottom;
         },
         [](SnapSettings& s) {
             s.triggersEnabled = {{SnapTrigger::edges, false}};
             s.snapAssistEnabled = false;
             s.groupActionsEnabled = false;
             s.layoutPanelEnabled = false;
             s.panelSize = PanelSize::medium;
             s.panelPosition = PanelPosition::bottom;
         }},
    };
    LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettings stored;
        c.stored(stored);
        const SnapSettings before = stored;
        SnapSettings expected;
        c.expected(expected);
        EXPECT_EQ(stored.validated(), expected);
        EXPECT_EQ(stored, before);
    }
    EXPECT_TRUE(logs.messages().isEmpty());
}

TEST(SnapSettingsTest, NumbersThatAreNoNumbersTakeABound)
{
    // JSON carries none, but a record made in code may.
    SnapSettings s;
    s.zoneMargin = std::numeric_limits<double>::quiet_NaN();
    s.panelCloseDelay = std::numeric_limits<double>::infinity();
    s.edgeBand = -std::numeric_limits<double>::infinity();
    const SnapSettings v = s.validated();
    EXPECT_EQ(v.zoneMargin, 0);
    EXPECT_EQ(v.panelCloseDelay, 10);
    EXPECT_EQ(v.edgeBand, 4);
    EXPECT_TRUE(std::isnan(s.zoneMargin));
}

TEST(SnapSettingsTest, TriggersAbsentFromTheMapAreOff)
{
    SnapSettings s;
    s.triggersEnabled = {{SnapTrigger::edges, true}};
    EXPECT_TRUE(s.isOn(SnapTrigger::edges));
    EXPECT_FALSE(s.isOn(SnapTrigger::topEdge));
    // Written as the map holds it; read back over the defaults.
    EXPECT_EQ(json::toBytes(s.toJson().toObject().value(QStringLiteral("triggersEnabled"))),
              QByteArray(R"(["edges",true])"));
}

TEST(SnapSettingsTest, BindingsWithoutAModifierKeyGetTheirFactoryBinding)
{
    struct Case {
        const char* name;
        std::function<void(SnapSettings&)> stored;
        std::function<void(SnapSettings&)> expected;
        QStringList lines;
    };
    const HotkeyBinding bareSpace{KeyCode::space, {}};
    const HotkeyBinding bareDigit{KeyCode::one, {}};
    // Bits beyond the four modifier keys are kept but grab nothing: the key would still be taken bare.
    const HotkeyBinding unknownBitOnly{KeyCode::left, ModifierCombo(quint8(16))};
    const Case cases[] = {
        {"bare panel shortcut",
         [&](SnapSettings& s) { s.panelShortcut = bareSpace; },
         [](SnapSettings&) {},
         {"preferência 'panelShortcut' ignorada: atalho sem tecla modificadora"}},
        {"two bare direct bindings, one line",
         [&](SnapSettings& s) {
             s.directBindings["direct.left"] = unknownBitOnly;
             s.directBindings["direct.up"] = HotkeyBinding{KeyCode::up, {}};
             s.directBindings["direct.right"] = HotkeyBinding{KeyCode::d, ModifierCombo::command};
         },
         [](SnapSettings& s) {
             s.directBindings["direct.right"] = HotkeyBinding{KeyCode::d, ModifierCombo::command};
         },
         {"preferência 'directBindings': 2 entrada(s) ignorada(s)"}},
        {"a bare action outside the table is only dropped",
         [&](SnapSettings& s) {
             s.groupRestoreBindings["group.2"] = bareDigit;
             s.groupRestoreBindings["group.9"] = bareDigit;
         },
         [](SnapSettings&) {},
         {"preferência 'groupRestoreBindings': 1 entrada(s) ignorada(s)"}},
        {"every field",
         [&](SnapSettings& s) {
             s.panelShortcut = bareSpace;
             s.directBindings["direct.down"] = HotkeyBinding{KeyCode::down, {}};
             s.groupRestoreBindings["group.1"] = bareDigit;
         },
         [](SnapSettings&) {},
         {"preferência 'directBindings': 1 entrada(s) ignorada(s)",
          "preferência 'groupRestoreBindings': 1 entrada(s) ignorada(s)",
          "preferência 'panelShortcut' ignorada: atalho sem tecla modificadora"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettings stored;
        c.stored(stored);
        SnapSettings expected;
        c.expected(expected);
        LogCapture logs;
        EXPECT_EQ(stored.validated(), expected);
        EXPECT_EQ(logs.messages(kSettings), c.lines);
    }
}

TEST(SnapSettingsTest, UnusableCustomLayoutsAreDroppedAndCounted)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Layout layout;
        bool kept;
    };
    const Case cases[] = {
        {"largest grid", custom("g", {12, 8}, {{0, 0, 1, 1}}), true},
        {"thirds by quotient", custom("t", {3, 1}, {{0, 0, 1.0 / 3, 1}, {1.0 / 3, 0, 2.0 / 3, 1}}), true},
        {"edges within the tolerance", custom("t", {1, 1}, {{-1e-10, -1e-10, 1 + 2e-10, 1 + 2e-10}}), true},
        {"too many columns", custom("c", {13, 1}, {{0, 0, 1, 1}}), false},
        {"too many rows", custom("r", {1, 9}, {{0, 0, 1, 1}}), false},
        {"no columns", custom("z", {0, 1}, {{0, 0, 1, 1}}), false},
        {"negative rows", custom("n", {1, -1}, {{0, 0, 1, 1}}), false},
        {"starts left of the screen", custom("l", {2, 1}, {{0, 0, 0.5, 1}, {-0.5, 0, 0.5, 1}}), false},
        {"starts above the screen", custom("a", {1, 1}, {{0, -2e-9, 1, 1}}), false},
        {"ends beyond the right edge", custom("w", {1, 1}, {{0.5, 0, 0.5 + 2e-9, 1}}), false},
        {"ends below the screen", custom("b", {1, 1}, {{0, 0, 1, 1e9}}), false},
        {"no width", custom("0", {1, 1}, {{0.5, 0, 0, 1}}), false},
        {"negative height", custom("h", {1, 1}, {{0, 1, 1, -1}}), false},
        {"not a number", custom("nan", {1, 1}, {{nan, 0, 1, 1}}), false},
        {"infinite size", custom("inf", {1, 1}, {{0, 0, inf, 1}}), false},
        {"a huge finite origin", custom("big", {1, 1}, {{-1e308, 0, 1e308, 1}}), false},
    };
    SnapSettings stored;
    QList<Layout> expected;
    qsizetype dropped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapSettings one;
        one.customLayouts = {c.layout};
        LogCapture logs;
        EXPECT_EQ(one.validated().customLayouts.size(), c.kept ? 1 : 0);
        EXPECT_EQ(logs.messages(kSettings),
                  c.kept ? QStringList{} : QStringList{"preferência 'customLayouts': 1 item(ns) ignorado(s)"});
        stored.customLayouts.append(c.layout);
        if (c.kept)
            expected.append(c.layout);
        else
            ++dropped;
    }
    // Built-in and empty layouts go silently, as before; only unusable geometry is counted.
    stored.customLayouts.append(custom("f", {20, 1}, {{0, 0, 5, 1}}, true));
    stored.customLayouts.append(custom("e", {20, 1}, {}));
    LogCapture logs;
    EXPECT_EQ(stored.validated().customLayouts, expected);
    EXPECT_EQ(logs.messages(kSettings),
              QStringList{QStringLiteral("preferência 'customLayouts': %1 item(ns) ignorado(s)").arg(dropped)});
}

TEST(SnapSettingsTest, HandWrittenRecordIsMendedByReadersAndKeptInStorageUntilSaved)
{
    auto store = std::make_shared<InMemoryStore>();
    auto settings = memorySettings(store);
    const QByteArray handWritten =
        R"({"panelShortcut":{"key":49,"modifiers":0},"directBindings":{"direct.left":{"key":18,"modifiers":0}},)"
        R"("customLayouts":[{"id":"off","nameKey":"Off","grid":{"columns":2,"rows":1},"zones":[{"x":1.5,"y":0,)"
        R"("width":0.5,"height":1}],"isFactory":false},{"id":"ok","nameKey":"Ok","grid":{"columns":2,"rows":1},)"
        R"("zones":[{"x":0,"y":0,"width":0.5,"height":1}],"isFactory":false}],"zoneMargin":500})";
    ASSERT_TRUE(store->set(handWritten, SnapSettings::key()));

    LogCapture logs;
    const SnapSettings loaded = settings->load(SnapSettings::key(), SnapSettings{});
    EXPECT_EQ(loaded.panelShortcut.modifiers, ModifierCombo{});
    EXPECT_EQ(loaded.customLayouts.size(), 2);
    EXPECT_TRUE(logs.messages().isEmpty());

    const SnapSettings valid = loaded.validated();
    SnapSettings expected;
    expected.customLayouts = {custom("ok", {2, 1}, {{0, 0, 0.5, 1}})};
    expected.customLayouts[0].nameKey = QStringLiteral("Ok");
    expected.zoneMargin = 64;
    EXPECT_EQ(valid, expected);
    EXPECT_EQ(logs.messages(kSettings),
              (QStringList{"preferência 'customLayouts': 1 item(ns) ignorado(s)",
                           "preferência 'directBindings': 1 entrada(s) ignorada(s)",
                           "preferência 'panelShortcut' ignorada: atalho sem tecla modificadora"}));
    EXPECT_EQ(store->data(SnapSettings::key()), handWritten);

    ASSERT_TRUE(settings->save(valid, SnapSettings::key()).has_value());
    logs.clear();
    EXPECT_EQ(settings->load(SnapSettings::key(), SnapSettings{}), expected);
    EXPECT_EQ(settings->load(SnapSettings::key(), SnapSettings{}).validated(), expected);
    EXPECT_TRUE(logs.messages().isEmpty());
}
