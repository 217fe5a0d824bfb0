#include <functional>

#include <QJsonArray>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "DockPreview/DockPreviewSettings.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::dockpreview {

inline void PrintTo(const DockPreviewSettings& s, std::ostream* os)
{
    *os << json::encodeBytes(s).toStdString();
}

namespace {

using qv::test::LogCapture;
using ui::GreenButtonMode;
using ui::ThumbnailAction;
using ui::ThumbnailActionSet;

const QString kSettingsCategory = QStringLiteral("app.quorvelle.settings");
const QByteArray kDefaultBytes =
    R"({"openDwell":0.3,"thumbnailSize":180,"includesMinimized":true,"thumbnailActions":["close"],)"
    R"("greenButtonMode":"newSpace"})";

DockPreviewSettings decoded(const QByteArray& bytes)
{
    return json::decodeBytes<DockPreviewSettings>(bytes).value_or(DockPreviewSettings{});
}

DockPreviewSettings with(const std::function<void(DockPreviewSettings&)>& change)
{
    DockPreviewSettings s;
    change(s);
    return s;
}

TEST(DockPreviewSettingsTest, DefaultRecord)
{
    const DockPreviewSettings s;
    EXPECT_EQ(s.openDwell, 0.3);
    EXPECT_EQ(s.thumbnailSize, 180);
    EXPECT_TRUE(s.includesMinimized);
    EXPECT_EQ(s.thumbnailActions, ThumbnailActionSet{ThumbnailAction::close});
    EXPECT_EQ(s.greenButtonMode, GreenButtonMode::newSpace);
    EXPECT_EQ(s.cellSize(), QSizeF(180, 135));
    EXPECT_EQ(s.hoverConfig(), (HoverConfig{0.3, 0.4}));
    EXPECT_EQ(DockPreviewSettings::key(), QStringLiteral("dock.settings"));
    EXPECT_EQ(s.validated(), s);
    EXPECT_EQ(json::encodeBytes(s), kDefaultBytes);
}

TEST(DockPreviewSettingsTest, LenientDecoding)
{
    struct Case {
        const char* name;
        QByteArray json;
        DockPreviewSettings expected;
        QStringList log;
    };
    const Case cases[] = {
        {"empty object", "{}", {}, {}},
        {"only the size", R"({"thumbnailSize":250})", with([](auto& s) { s.thumbnailSize = 250; }), {}},
        {"no bounds while decoding",
         R"({"openDwell":5,"thumbnailSize":10})",
         with([](auto& s) {
             s.openDwell = 5;
             s.thumbnailSize = 10;
         }),
         {}},
        {"no actions", R"({"thumbnailActions":[]})", with([](auto& s) { s.thumbnailActions.clear(); }), {}},
        {"duplicates, a capital and an unknown name",
         R"({"thumbnailActions":["minimize","minimize","Close","shrink"]})",
         with([](auto& s) { s.thumbnailActions = {ThumbnailAction::minimize}; }),
         {}},
        {"every action in another order",
         R"({"thumbnailActions":["terminate","close","maximize","minimize"]})",
         with([](auto& s) {
             s.thumbnailActions = {ThumbnailAction::maximize, ThumbnailAction::minimize, ThumbnailAction::close,
                                   ThumbnailAction::terminate};
         }),
         {}},
        {"actions as one name",
         R"({"thumbnailActions":"close"})",
         {},
         {QStringLiteral("preferência 'thumbnailActions' ignorada: esperava lista, encontrou texto")}},
        {"actions with a number: the whole list is the default",
         R"({"thumbnailActions":["minimize",3]})",
         {},
         {QStringLiteral("preferência 'thumbnailActions' ignorada: item 1: esperava texto, encontrou número")}},
        {"fill screen",
         R"({"greenButtonMode":"fillScreen"})",
         with([](auto& s) { s.greenButtonMode = GreenButtonMode::fillScreen; }),
         {}},
        {"unknown green mode",
         R"({"greenButtonMode":"zoom"})",
         {},
         {QStringLiteral("preferência 'greenButtonMode' ignorada: valor desconhecido 'zoom'")}},
        {"minimised windows as text",
         R"({"includesMinimized":"no"})",
         {},
         {QStringLiteral("preferência 'includesMinimized' ignorada: esperava booleano, encontrou texto")}},
        {"nulls and unknown keys are silent",
         R"({"includesMinimized":null,"openDwell":null,"future":{"a":1}})",
         {},
         {}},
        {"numbers of the wrong type",
         R"({"openDwell":"0.5","thumbnailSize":true,"includesMinimized":false})",
         with([](auto& s) { s.includesMinimized = false; }),
         {QStringLiteral("preferência 'openDwell' ignorada: esperava número, encontrou texto"),
          QStringLiteral("preferência 'thumbnailSize' ignorada: esperava número, encontrou booleano")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(decoded(c.json), c.expected);
        EXPECT_EQ(capture.messages(kSettingsCategory), c.log);
        EXPECT_EQ(capture.records().size(), c.log.size());
    }
    for (const char* notAnObject : {"[1]", "\"dock\"", "3", "null"}) {
        LogCapture capture;
        EXPECT_FALSE(json::decodeBytes<DockPreviewSettings>(notAnObject).has_value()) << notAnObject;
    }
}

TEST(DockPreviewSettingsTest, Bounds)
{
    struct Case {
        const char* name;
        DockPreviewSettings in;
        DockPreviewSettings validated;
        QSizeF cellSize;
        double dwell;
    };
    const auto record = [](double dwell, double size, ThumbnailActionSet actions) {
        return with([&](auto& s) {
            s.openDwell = dwell;
            s.thumbnailSize = size;
            s.thumbnailActions = actions;
        });
    };
    const ThumbnailActionSet close{ThumbnailAction::close};
    const Case cases[] = {
        {"defaults", {}, {}, {180, 135}, 0.3},
        {"too long and too large", record(5, 1000, close), record(2.0, 400, close), {400, 300}, 2.0},
        {"too short and too small", record(0.01, 10, close), record(0.1, 90, close), {90, 67.5}, 0.1},
        {"the bounds themselves", record(0.1, 90, close), record(0.1, 90, close), {90, 67.5}, 0.1},
        {"the upper bounds", record(2.0, 400, close), record(2.0, 400, close), {400, 300}, 2.0},
        {"a size in range", record(0.5, 250, close), record(0.5, 250, close), {250, 187.5}, 0.5},
        {"no actions", record(0.3, 180, {}), record(0.3, 180, close), {180, 135}, 0.3},
        {"minimise only",
         record(0.3, 180, {ThumbnailAction::minimize}),
         record(0.3, 180, {ThumbnailAction::minimize, ThumbnailAction::close}),
         {180, 135},
         0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.in.validated(), c.validated);
        EXPECT_EQ(c.in.validated().validated(), c.validated);
        // Derived values are within bounds even before validation.
        EXPECT_EQ(c.in.cellSize(), c.cellSize);
        EXPECT_EQ(c.in.hoverConfig(), (HoverConfig{c.dwell, 0.4}));
    }
    DockPreviewSettings other = with([](auto& s) {
        s.includesMinimized = false;
        s.greenButtonMode = GreenButtonMode::fillScreen;
    });
    EXPECT_EQ(other.validated(), other);
}

TEST(DockPreviewSettingsTest, EncodeDecodeRoundTrip)
{
    const DockPreviewSettings full = with([](auto& s) {
        s.openDwell = 1.25;
        s.thumbnailSize = 321.5;
        s.includesMinimized = false;
        s.thumbnailActions = {ThumbnailAction::terminate, ThumbnailAction::close, ThumbnailAction::maximize};
        s.greenButtonMode = GreenButtonMode::fillScreen;
    });
    for (const DockPreviewSettings& s : {DockPreviewSettings{}, full, with([](auto& s) { s.thumbnailActions = {}; })}) {
        const QByteArray bytes = json::encodeBytes(s);
        LogCapture capture;
        EXPECT_EQ(decoded(bytes), s) << bytes.toStdString();
        EXPECT_TRUE(capture.records().isEmpty());
    }
    // The five keys in declaration order, the actions in button order.
    EXPECT_EQ(json::encodeBytes(full),
              QByteArray(R"({"openDwell":1.25,"thumbnailSize":321.5,"includesMinimized":false,)"
                         R"("thumbnailActions":["maximize","close","terminate"],"greenButtonMode":"fillScreen"})"));
}

// The set's own order depends on how it was built; neither equality nor the stored form may.
TEST(DockPreviewSettingsTest, ActionSetsCompareWithoutOrder)
{
    DockPreviewSettings a, b;
    a.thumbnailActions.clear();
    b.thumbnailActions.clear();
    for (ThumbnailAction action :
         {ThumbnailAction::terminate, ThumbnailAction::minimize, ThumbnailAction::close, ThumbnailAction::maximize})
        a.thumbnailActions.insert(action);
    for (ThumbnailAction action :
         {ThumbnailAction::maximize, ThumbnailAction::close, ThumbnailAction::minimize, ThumbnailAction::terminate})
        b.thumbnailActions.insert(action);
    EXPECT_EQ(a, b);
    EXPECT_EQ(json::encodeBytes(a), json::encodeBytes(b));
    b.thumbnailActions.remove(ThumbnailAction::terminate);
    EXPECT_NE(a, b);
}

TEST(DockPreviewSettingsTest, ThroughTheSettingsStore)
{
    SettingsStore store(std::make_shared<InMemoryStore>(), PreferencesChanged::notificationName,
                        SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
    EXPECT_EQ(store.load(DockPreviewSettings::key(), DockPreviewSettings{}), DockPreviewSettings{});
    const DockPreviewSettings edited = with([](auto& s) {
        s.openDwell = 9;
        s.thumbnailActions = {ThumbnailAction::minimize};
    });
    ASSERT_TRUE(store.save(edited.validated(), DockPreviewSettings::key()));
    const DockPreviewSettings loaded = store.load(DockPreviewSettings::key(), DockPreviewSettings{});
    EXPECT_EQ(loaded.openDwell, 2.0);
    EXPECT_EQ(loaded.thumbnailActions, (ThumbnailActionSet{ThumbnailAction::minimize, ThumbnailAction::close}));
    ASSERT_TRUE(store.saveJson(QJsonArray{1}, DockPreviewSettings::key()));
    EXPECT_EQ(store.load(DockPreviewSettings::key(), DockPreviewSettings{}), DockPreviewSettings{});
}

}  // namespace
}  // namespace qv::dockpreview
