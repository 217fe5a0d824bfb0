#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Switcher/SwitcherSettings.h"
#include "SwitcherPrinters.h"
#include "SwitcherTestSupport.h"

using namespace qv::switcher;
using qv::KeyCode;
using qv::ModifierCombo;
using qv::test::LogCapture;
using qv::ui::GreenButtonMode;
using qv::ui::ThumbnailAction;
using qv::ui::ThumbnailActionSet;
using M = ModifierCombo;

namespace {

const QString kSettingsCategory = QStringLiteral("app.quorvelle.settings");

SwitcherSettings decoded(const QByteArray& json)
{
    return qv::json::decodeBytes<SwitcherSettings>(json).value_or(SwitcherSettings{});
}

using qv::test::binding;

const QByteArray kBinding1 = R"({"base":{"key":48,"modifiers":1},"reverse":false,"mode":"windows"})";
const QByteArray kBinding2 = R"({"base":{"key":49,"modifiers":1},"reverse":true,"mode":"applications"})";

}  // namespace

TEST(SwitcherSettingsTest, DefaultRecord)
{
    const SwitcherSettings s;
    EXPECT_TRUE(s.applicationsHotkeyEnabled);
    EXPECT_EQ(s.filter, (EntryFilterOptions{.includesHiddenApps = false, .includesMinimized = true}));
    EXPECT_EQ(s.thumbnailSize, 200);
    EXPECT_EQ(s.bindings, HotkeyCapture::defaultBindings());
    EXPECT_EQ(s.timeoutDisableCount, 0);
    EXPECT_FALSE(s.disabledByTimeout);
    EXPECT_EQ(s.thumbnailActions, ThumbnailActionSet{ThumbnailAction::close});
    EXPECT_EQ(s.greenButtonMode, GreenButtonMode::newSpace);
    EXPECT_EQ(s.cellSize(), QSizeF(200, 150));
    EXPECT_EQ(SwitcherSettings::key(), QStringLiteral("switcher.settings"));
    EXPECT_EQ(s.validated(), s);

    // Every member, in declaration order, every time.
    EXPECT_EQ(qv::json::encodeBytes(s),
              QByteArray(R"({"applicationsHotkeyEnabled":true,"filter":{"includesHiddenApps":false,)"
                         R"("includesMinimized":true},"thumbnailSize":200,"bindings":[)"
                         R"({"base":{"key":48,"modifiers":8},"reverse":false,"mode":"windows"},)"
                         R"({"base":{"key":48,"modifiers":12},"reverse":true,"mode":"windows"},)"
                         R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"},)"
                         R"({"base":{"key":48,"modifiers":6},"reverse":true,"mode":"applications"}],)"
                         R"("timeoutDisableCount":0,"disabledByTimeout":false,"thumbnailActions":["close"],)"
                         R"("greenButtonMode":"newSpace"})"));
}

TEST(SwitcherSettingsTest, LenientDecoding)
{
    struct Case {
        const char* name;
        QByteArray json;
        std::function<void(SwitcherSettings&)> expected;  // applied to the default record
        QStringList log;
    };
    const auto unchanged = [](SwitcherSettings&) {};
    const Case cases[] = {
        {"empty object", "{}", unchanged, {}},
        {"nulls and unknown keys",
         R"({"thumbnailSize":null,"bindings":null,"filter":null,"future":[1]})",
         unchanged,
         {}},
        {"every field",
         R"({"applicationsHotkeyEnabled":false,"filter":{"includesHiddenApps":true,"includesMinimized":false},)"
         R"("thumbnailSize":50,"bindings":[)"
             + kBinding1
             + R"(],"timeoutDisableCount":-3,"disabledByTimeout":true,)"
               R"("thumbnailActions":["terminate","maximize"],"greenButtonMode":"fillScreen"})",
         [](SwitcherSettings& s) {
             s.applicationsHotkeyEnabled = false;
             s.filter = {.includesHiddenApps = true, .includesMinimized = false};
             s.thumbnailSize = 50;  // clamped by validated(), not here
             s.bindings = {binding(KeyCode::tab, M::control, false, SwitcherMode::windows)};
             s.timeoutDisableCount = -3;
             s.disabledByTimeout = true;
             s.thumbnailActions = {ThumbnailAction::terminate, ThumbnailAction::maximize};
             s.greenButtonMode = GreenButtonMode::fillScreen;
         },
         {}},
        {"thumbnail size as text",
         R"({"thumbnailSize":"big"})",
         unchanged,
         {QStringLiteral("preferência 'thumbnailSize' ignorada: esperava número, encontrou texto")}},
        {"filter lacking a key",
         R"({"filter":{"includesHiddenApps":true}})",
         unchanged,
         {QStringLiteral("preferência 'filter' ignorada: chave 'includesMinimized' ausente")}},
        {"empty bindings stay empty", R"({"bindings":[]})", [](SwitcherSettings& s) { s.bindings.clear(); }, {}},
        {"one malformed binding among three",
         R"({"bindings":[)" + kBinding1 + R"(,{"base":{"key":48,"modifiers":1},"reverse":false,"mode":"Windows"},)"
             + kBinding2 + "]}",
         [](SwitcherSettings& s) {
             s.bindings = {binding(KeyCode::tab, M::control, false, SwitcherMode::windows),
                           binding(KeyCode::space, M::control, true, SwitcherMode::applications)};
         },
         {QStringLiteral("preferência 'bindings': 1 item(ns) ignorado(s)")}},
        {"bindings not a list",
         R"({"bindings":{"base":1}})",
         unchanged,
         {QStringLiteral("preferência 'bindings' ignorada: esperava lista, encontrou objeto")}},
        {"no actions", R"({"thumbnailActions":[]})", [](SwitcherSettings& s) { s.thumbnailActions.clear(); }, {}},
        {"unknown action names are skipped silently",
         R"({"thumbnailActions":["minimize","shrink"]})",
         [](SwitcherSettings& s) { s.thumbnailActions = {ThumbnailAction::minimize}; },
         {}},
        {"actions not all names",
         R"({"thumbnailActions":["minimize",3]})",
         unchanged,
         {QStringLiteral("preferência 'thumbnailActions' ignorada: item 1: esperava texto, encontrou número")}},
        {"unknown green button mode",
         R"({"greenButtonMode":"zoom"})",
         unchanged,
         {QStringLiteral("preferência 'greenButtonMode' ignorada: valor desconhecido 'zoom'")}},
        {"count not an integer",
         R"({"timeoutDisableCount":1.5,"disabledByTimeout":"yes"})",
         unchanged,
         {QStringLiteral("preferência 'timeoutDisableCount' ignorada: número 1.5 não é inteiro"),
          QStringLiteral("preferência 'disabledByTimeout' ignorada: esperava booleano, encontrou texto")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        SwitcherSettings expected;
        c.expected(expected);
        EXPECT_EQ(decoded(c.json), expected);
        EXPECT_EQ(capture.messages(kSettingsCategory), c.log);
        EXPECT_EQ(capture.records().size(), c.log.size());
    }
    EXPECT_FALSE(qv::json::decodeBytes<SwitcherSettings>("[1]").has_value());
    EXPECT_FALSE(qv::json::decodeBytes<SwitcherSettings>("\"switcher\"").has_value());
}

TEST(SwitcherSettingsTest, Validation)
{
    struct Case {
        const char* name;
        std::function<void(SwitcherSettings&)> change;
        std::function<void(SwitcherSettings&)> expected;  // applied to the changed record
        QStringList log;
    };
    const auto unchanged = [](SwitcherSettings&) {};
    const auto size = [](double v) { return [v](SwitcherSettings& s) { s.thumbnailSize = v; }; };
    const Case cases[] = {
        {"size 50", size(50), size(90), {}},
        {"size 90", size(90), unchanged, {}},
        {"size 250", size(250), unchanged, {}},
        {"size 400", size(400), unchanged, {}},
        {"size 401", size(401), size(400), {}},
        {"negative count",
         [](SwitcherSettings& s) { s.timeoutDisableCount = -3; },
         [](SwitcherSettings& s) { s.timeoutDisableCount = 0; },
         {}},
        {"no actions",
         [](SwitcherSettings& s) { s.thumbnailActions.clear(); },
         [](SwitcherSettings& s) { s.thumbnailActions = {ThumbnailAction::close}; },
         {}},
        {"minimise only",
         [](SwitcherSettings& s) { s.thumbnailActions = {ThumbnailAction::minimize}; },
         [](SwitcherSettings& s) {
             s.thumbnailActions = {ThumbnailAction::minimize, ThumbnailAction::close};
         },
         {}},
        {"no bindings", [](SwitcherSettings& s) { s.bindings.clear(); }, unchanged, {}},
        {"same key and modifiers: the first stays",
         [](SwitcherSettings& s) {
             s.bindings = {binding(KeyCode::tab, M::control, false, SwitcherMode::windows),
                           binding(KeyCode::tab, M::option, false, SwitcherMode::windows),
                           binding(KeyCode::tab, M::control, true, SwitcherMode::applications)};
         },
         [](SwitcherSettings& s) { s.bindings.removeLast(); },
         {}},
        {"a binding without modifiers is dropped and counted",
         [](SwitcherSettings& s) {
             s.bindings.insert(1, binding(KeyCode::tab, M(), false, SwitcherMode::windows));
             s.bindings.append(binding(KeyCode::space, M(), true, SwitcherMode::applications));
         },
         [](SwitcherSettings& s) { s.bindings = HotkeyCapture::defaultBindings(); },
         {QStringLiteral("preferência 'bindings': 2 item(ns) ignorado(s)")}},
        {"other fields are kept",
         [](SwitcherSettings& s) {
             s.applicationsHotkeyEnabled = false;
             s.filter = {.includesHiddenApps = true, .includesMinimized = false};
             s.disabledByTimeout = true;
             s.greenButtonMode = GreenButtonMode::fillScreen;
         },
         unchanged,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitcherSettings record;
        c.change(record);
        SwitcherSettings expected = record;
        c.expected(expected);
        LogCapture capture;
        const SwitcherSettings once = record.validated();
        EXPECT_EQ(once, expected);
        EXPECT_EQ(capture.messages(kSettingsCategory), c.log);
        capture.clear();
        EXPECT_EQ(once.validated(), once);
        EXPECT_TRUE(capture.records().isEmpty());
    }
    SwitcherSettings small;
    small.thumbnailSize = 50;
    EXPECT_EQ(small.cellSize(), QSizeF(90, 67.5));
    small.thumbnailSize = 1000;
    EXPECT_EQ(small.cellSize(), QSizeF(400, 300));
}

// A hand-written record with a bare Tab: the capture would take Tab from every application and no release
// could end the session it opened.
TEST(SwitcherSettingsTest, BareTabBindingIsDroppedOnValidation)
{
    const QByteArray stored = R"({"bindings":[{"base":{"key":48,"modifiers":0},"reverse":false,"mode":"windows"},)"
                              R"({"base":{"key":48,"modifiers":2},"reverse":false,"mode":"applications"}]})";
    SwitcherSettings record = decoded(stored);
    ASSERT_EQ(record.bindings.size(), 2);
    LogCapture capture;
    record = record.validated();
    EXPECT_EQ(capture.messages(kSettingsCategory),
              QStringList{QStringLiteral("preferência 'bindings': 1 item(ns) ignorado(s)")});
    EXPECT_EQ(record.bindings, (QList<SwitcherBinding>{HotkeyCapture::defaultBindings()[2]}));
    EXPECT_EQ(HotkeyCapture::decide(KeyCode::tab, M(), record.effectiveBindings()),
              TapDecision(tapdecision::PassThrough{}));
}

TEST(SwitcherSettingsTest, EffectiveBindings)
{
    SwitcherSettings s;
    s.bindings = {binding(KeyCode::tab, M::option, false, SwitcherMode::applications),
                  binding(KeyCode::tab, M::command, false, SwitcherMode::windows),
                  binding(KeyCode::grave, M::command, false, SwitcherMode::windows)};
    EXPECT_EQ(s.effectiveBindings(), s.bindings);
    s.applicationsHotkeyEnabled = false;
    EXPECT_EQ(s.effectiveBindings(), s.bindings.mid(1));

    SwitcherSettings defaults;
    defaults.applicationsHotkeyEnabled = false;
    EXPECT_EQ(defaults.effectiveBindings(), HotkeyCapture::defaultBindings().mid(0, 2));
}

TEST(SwitcherSettingsTest, ThroughTheSettingsStore)
{
    qv::SettingsStore store(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                            qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    EXPECT_EQ(store.load(SwitcherSettings::key(), SwitcherSettings{}), SwitcherSettings{});

    SwitcherSettings record;
    record.applicationsHotkeyEnabled = false;
    record.thumbnailSize = 321.5;
    record.bindings = {binding(KeyCode::grave, M{M::command, M::shift}, true, SwitcherMode::windows)};
    record.timeoutDisableCount = 2;
    record.thumbnailActions = {ThumbnailAction::terminate, ThumbnailAction::close, ThumbnailAction::minimize};
    record.greenButtonMode = GreenButtonMode::fillScreen;
    ASSERT_TRUE(store.save(record.validated(), SwitcherSettings::key()));
    EXPECT_EQ(store.load(SwitcherSettings::key(), SwitcherSettings{}), record);

    const auto bytes = store.store().data(SwitcherSettings::key());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray(R"({"applicationsHotkeyEnabled":false,"filter":{"includesHiddenApps":false,)"
                                 R"("includesMinimized":true},"thumbnailSize":321.5,"bindings":[{"base":{"key":50,)"
                                 R"("modifiers":12},"reverse":true,"mode":"windows"}],"timeoutDisableCount":2,)"
                                 R"("disabledByTimeout":false,"thumbnailActions":["minimize","close","terminate"],)"
                                 R"("greenButtonMode":"fillScreen"})"));
}
