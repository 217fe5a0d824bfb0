#include <QJsonArray>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardSettings.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

using namespace qv::clipboard;
using qv::KeyCode;
using qv::ModifierCombo;
using qv::test::LogCapture;
using M = ModifierCombo;

namespace {

const QString kSettingsCategory = QStringLiteral("app.quorvelle.settings");
const QByteArray kDefaultBytes =
    R"({"budget":{"percentOfPhysical":0.02,"absoluteCapBytes":314572800,"absoluteFloorBytes":20971520},)"
    R"("retention":"untilQuit","excludedBundleIDs":[],"clearsOnScreenLock":false,"hotkey":{"key":9,"modifiers":3},)"
    R"("ignoresRemoteItems":false,"panelOpening":"lastPosition","singleClickAction":"copyOnly",)"
    R"("dragImageFormat":"png","pasteMode":"pasteImmediately"})";

ClipboardSettings decoded(const QByteArray& json)
{
    return qv::json::decodeBytes<ClipboardSettings>(json).value_or(ClipboardSettings{});
}

ClipboardSettings fullRecord()
{
    ClipboardSettings s;
    s.budget = {0.05, 400'000'000, 30'000'000};
    s.retention = RetentionPolicy::threeHours;
    s.chooseAction = ItemAction::copyPlainText;
    s.singleClickAction = ItemAction::copyPlainText;
    s.excludedBundleIDs = {QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("Bitwarden")};
    s.clearsOnScreenLock = true;
    s.ignoresRemoteItems = true;
    s.hotkey = {KeyCode::c, M{M::command, M::shift}};
    s.panelOrigin = QPointF(100.5, -20);
    s.panelOpening = PanelOpening::atCursor;
    s.dragImageFormat = DragImageFormat::jpeg;
    return s;
}

}  // namespace

TEST(ClipboardSettingsTest, DefaultRecord)
{
    const ClipboardSettings s;
    EXPECT_EQ(s.budget, (MemoryBudget{0.02, 314572800, 20971520}));
    EXPECT_EQ(s.retention, RetentionPolicy::untilQuit);
    EXPECT_EQ(s.chooseAction, ItemAction::pasteImmediately);
    EXPECT_EQ(s.singleClickAction, ItemAction::copyOnly);
    EXPECT_TRUE(s.excludedBundleIDs.isEmpty());
    EXPECT_FALSE(s.clearsOnScreenLock);
    EXPECT_FALSE(s.ignoresRemoteItems);
    EXPECT_EQ(s.hotkey, (qv::HotkeyBinding{KeyCode::v, M{M::control, M::option}}));
    EXPECT_FALSE(s.panelOrigin);
    EXPECT_EQ(s.panelOpening, PanelOpening::lastPosition);
    EXPECT_EQ(s.dragImageFormat, DragImageFormat::png);
    EXPECT_EQ(ClipboardSettings::key(), QStringLiteral("clipboard"));
    EXPECT_EQ(ClipboardSettings::singleClickChoices(), (QList{ItemAction::copyOnly, ItemAction::copyPlainText}));
    EXPECT_EQ(s.validated(), s);
    EXPECT_EQ(qv::json::encodeBytes(s), kDefaultBytes);
}

TEST(ClipboardSettingsTest, EncodeDecodeRoundTrip)
{
    for (const ClipboardSettings& s : {ClipboardSettings{}, fullRecord()}) {
        const QByteArray bytes = qv::json::encodeBytes(s);
        EXPECT_EQ(decoded(bytes), s) << bytes.toStdString();
    }
    // The full record's keys in the stored order, the excluded identities sorted, the position present.
    EXPECT_EQ(
        qv::json::encodeBytes(fullRecord()),
        QByteArray(R"({"budget":{"percentOfPhysical":0.05,"absoluteCapBytes":400000000,)"
                   R"("absoluteFloorBytes":30000000},"retention":"threeHours","excludedBundleIDs":["Bitwarden",)"
                   R"("org.keepassxc.KeePassXC"],"clearsOnScreenLock":true,"hotkey":{"key":8,"modifiers":12},)"
                   R"("ignoresRemoteItems":true,"panelOrigin":[100.5,-20],"panelOpening":"atCursor",)"
                   R"("singleClickAction":"copyPlainText","dragImageFormat":"jpeg","pasteMode":"copyPlainText"})"));
}

TEST(ClipboardSettingsTest, LenientDecoding)
{
    struct Case {
        const char* json;
        ClipboardSettings expected;
        QStringList log;
    };
    const auto with = [](auto change) {
        ClipboardSettings s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"{}", {}, {}},
        {R"({"pasteMode":"copyOnly"})", with([](auto& s) { s.chooseAction = ItemAction::copyOnly; }), {}},
        {R"({"chooseAction":"copyOnly"})", {}, {}},
        {R"({"singleClickAction":"pasteImmediately"})",
         with([](auto& s) { s.singleClickAction = ItemAction::pasteImmediately; }),
         {}},
        {R"({"budget":{"percentOfPhysical":0.02,"absoluteCapBytes":314572800}})",
         {},
         {QStringLiteral("preferência 'budget' ignorada: chave 'absoluteFloorBytes' ausente")}},
        {R"({"panelOpening":"LastPosition"})",
         {},
         {QStringLiteral("preferência 'panelOpening' ignorada: valor desconhecido 'LastPosition'")}},
        {R"({"dragImageFormat":"jpg"})",
         {},
         {QStringLiteral("preferência 'dragImageFormat' ignorada: valor desconhecido 'jpg'")}},
        {R"({"panelOrigin":[100,200]})", with([](auto& s) { s.panelOrigin = QPointF(100, 200); }), {}},
        {R"({"panelOrigin":null,"hotkey":null})", {}, {}},
        {R"({"panelOrigin":[1,2,3]})",
         {},
         {QStringLiteral("preferência 'panelOrigin' ignorada: esperados 2 números, encontrados 3")}},
        {R"({"hotkey":{"key":9}})", {}, {QStringLiteral("preferência 'hotkey' ignorada: chave 'modifiers' ausente")}},
        {R"({"retention":"oneHour","clearsOnScreenLock":"yes"})",
         with([](auto& s) { s.retention = RetentionPolicy::oneHour; }),
         {QStringLiteral("preferência 'clearsOnScreenLock' ignorada: esperava booleano, encontrou texto")}},
        // One bad identity costs only itself, so the next save keeps the user's other exclusions.
        {R"({"excludedBundleIDs":["a.b",7,"c.d",null]})",
         with([](auto& s) {
             s.excludedBundleIDs = {QStringLiteral("a.b"), QStringLiteral("c.d")};
         }),
         {QStringLiteral("preferência 'excludedBundleIDs': 2 item(ns) ignorado(s)")}},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        EXPECT_EQ(decoded(c.json), c.expected) << c.json;
        EXPECT_EQ(capture.messages(kSettingsCategory), c.log) << c.json;
    }
    EXPECT_FALSE(qv::json::decodeBytes<ClipboardSettings>("[1,2]"));
    EXPECT_FALSE(qv::json::decodeBytes<ClipboardSettings>("\"clipboard\""));
}

TEST(ClipboardSettingsTest, Bounds)
{
    struct Case {
        MemoryBudget in, out;
    };
    const Case cases[] = {
        {{0.5, 1073741824, 2147483648}, {0.1, 524288000, 524288000}},
        {{0.001, 1000, 0}, {0.005, 20971520, 0}},
        {{0.005, 20971520, -5}, {0.005, 20971520, 0}},
        {{0.0051, 30'000'000, 40'000'000}, {0.0051, 30'000'000, 30'000'000}},
        {{0.1, 524288000, 524288000}, {0.1, 524288000, 524288000}},
    };
    for (const Case& c : cases) {
        ClipboardSettings s;
        s.budget = c.in;
        EXPECT_EQ(s.validated().budget, c.out) << c.in.percentOfPhysical;
    }
    for (ItemAction a : {ItemAction::pasteImmediately, ItemAction::copyOnly, ItemAction::copyPlainText}) {
        ClipboardSettings s;
        s.singleClickAction = a;
        EXPECT_EQ(s.validated().singleClickAction,
                  a == ItemAction::copyPlainText ? ItemAction::copyPlainText : ItemAction::copyOnly);
    }
    const ClipboardSettings full = fullRecord();
    EXPECT_EQ(full.validated(), full);
}

TEST(ClipboardSettingsTest, HandWrittenBareHotkeyBecomesTheDefault)
{
    const ClipboardSettings bare = decoded(R"({"hotkey":{"key":0,"modifiers":0},"retention":"oneDay"})");
    EXPECT_EQ(bare.hotkey, (qv::HotkeyBinding{KeyCode::a, M{}}));  // decoding applies no bounds
    LogCapture capture;
    const ClipboardSettings v = bare.validated();
    EXPECT_EQ(v.hotkey, ClipboardSettings::defaultHotkey());
    EXPECT_EQ(v.retention, RetentionPolicy::oneDay);
    EXPECT_EQ(capture.messages(kSettingsCategory),
              QStringList{QStringLiteral("preferência 'hotkey' ignorada: atalho sem modificador")});

    // Bits the grab does not use are no modifier either; one real modifier keeps the binding.
    ClipboardSettings unknownBits;
    unknownBits.hotkey = {KeyCode::v, M{quint8(0x30)}};
    capture.clear();
    EXPECT_EQ(unknownBits.validated().hotkey, ClipboardSettings::defaultHotkey());
    EXPECT_EQ(capture.messages(kSettingsCategory).size(), 1);
    ClipboardSettings shifted;
    shifted.hotkey = {KeyCode::f1, M{M::shift}};
    capture.clear();
    EXPECT_EQ(shifted.validated().hotkey, shifted.hotkey);
    EXPECT_TRUE(capture.messages(kSettingsCategory).isEmpty());
}

TEST(ClipboardSettingsTest, SetsCompareWithoutOrder)
{
    ClipboardSettings a, b;
    for (const char* id : {"x", "y", "z"})
        a.excludedBundleIDs.insert(QString::fromLatin1(id));
    for (const char* id : {"z", "x", "y"})
        b.excludedBundleIDs.insert(QString::fromLatin1(id));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qv::json::encodeBytes(a), qv::json::encodeBytes(b));
    b.panelOrigin = QPointF(0, 0);
    EXPECT_NE(a, b);
    a.panelOrigin = QPointF(0, 1e-13);  // QPointF's own comparison would call these equal
    EXPECT_NE(a, b);
}

TEST(ClipboardSettingsTest, ThroughTheSettingsStore)
{
    qv::SettingsStore store(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                            qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    EXPECT_EQ(store.load(ClipboardSettings::key(), ClipboardSettings{}), ClipboardSettings{});
    ASSERT_TRUE(store.save(fullRecord().validated(), ClipboardSettings::key()));
    EXPECT_EQ(store.load(ClipboardSettings::key(), ClipboardSettings{}), fullRecord());
    ASSERT_TRUE(store.saveJson(QJsonArray{1}, ClipboardSettings::key()));
    EXPECT_EQ(store.load(ClipboardSettings::key(), ClipboardSettings{}), ClipboardSettings{});
}
