#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Common/LogCapture.h"
#include "PaintCore/PaintSettings.h"

using namespace qv::paint;

namespace {

QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

PaintSettings decoded(const char* text)
{
    auto d = PaintSettings::fromJson(object(text));
    EXPECT_TRUE(d.has_value());
    return d.value_or(PaintSettings());
}

TEST(PaintSettingsTest, EmptyObjectGivesEveryDefault)
{
    const PaintSettings s = decoded("{}");
    EXPECT_EQ(s, PaintSettings());
    EXPECT_EQ(s.newWidth, 1280);
    EXPECT_EQ(s.newHeight, 720);
    EXPECT_EQ(s.defaultFormat, ImageFormat::png);
    EXPECT_EQ(s.undoLevels, 50);
    EXPECT_TRUE(s.persistsCustomColors);
    EXPECT_EQ(s.shapeCorners, CornerStyle::sharp);
    EXPECT_EQ(s.antialiasing, AntialiasLevel::off);
    EXPECT_FALSE(s.showsRulers);
    EXPECT_EQ(s.rulerUnit, LengthUnit::pixels);
    EXPECT_FALSE(s.showsGridLines);
    EXPECT_FALSE(s.snapsToGrid);
    EXPECT_TRUE(s.gridSpacing.isAutomatic());
    EXPECT_TRUE(s.showsStatusBar);
    EXPECT_FALSE(s.ribbonCollapsed);
    EXPECT_EQ(s.activeRibbonTab, RibbonTab::home);
    EXPECT_EQ(PaintSettings::key(), QStringLiteral("paint.settings"));
}

struct DecodeCase {
    const char* name;
    const char* json;
    std::function<void(PaintSettings&)> expectedChange;
};

TEST(PaintSettingsTest, DecodesLenientlyWithoutRanges)
{
    const std::array<DecodeCase, 11> cases{{
        {"old grid key alone", R"({"showsPixelGrid": true})", [](PaintSettings& s) { s.showsGridLines = true; }},
        {"new grid key wins", R"({"showsPixelGrid": true, "showsGridLines": false})", [](PaintSettings&) {}},
        {"null new key falls back to the old", R"({"showsGridLines": null, "showsPixelGrid": true})",
         [](PaintSettings& s) { s.showsGridLines = true; }},
        {"unknown format", R"({"defaultFormat": "webp"})", [](PaintSettings&) {}},
        {"unknown tab", R"({"activeRibbonTab": "insert"})", [](PaintSettings&) {}},
        {"unknown unit", R"({"rulerUnit": "points"})", [](PaintSettings&) {}},
        {"unknown corners and antialiasing", R"({"shapeCorners": "round", "antialiasing": "max"})",
         [](PaintSettings&) {}},
        {"unknown spacing", R"({"gridSpacing": "large"})", [](PaintSettings&) {}},
        {"width 0 kept", R"({"newWidth": 0, "undoLevels": 999})",
         [](PaintSettings& s) {
             s.newWidth = 0;
             s.undoLevels = 999;
         }},
        {"every field", R"({"newWidth": 640, "newHeight": 480, "defaultFormat": "tiff", "undoLevels": 7,
            "persistsCustomColors": false, "shapeCorners": "roundedStrong", "antialiasing": "medium",
            "showsRulers": true, "rulerUnit": "centimeters", "showsGridLines": true, "snapsToGrid": true,
            "gridSpacing": "px10", "showsStatusBar": false, "ribbonCollapsed": true, "activeRibbonTab": "view",
            "unrelated": [1, 2]})",
         [](PaintSettings& s) {
             s.newWidth = 640;
             s.newHeight = 480;
             s.defaultFormat = ImageFormat::tiff;
             s.undoLevels = 7;
             s.persistsCustomColors = false;
             s.shapeCorners = CornerStyle::roundedStrong;
             s.antialiasing = AntialiasLevel::medium;
             s.showsRulers = true;
             s.rulerUnit = LengthUnit::centimeters;
             s.showsGridLines = true;
             s.snapsToGrid = true;
             s.gridSpacing = GridSpacing::fixed(10);
             s.showsStatusBar = false;
             s.ribbonCollapsed = true;
             s.activeRibbonTab = RibbonTab::view;
         }},
        {"stored file tab is read as such", R"({"activeRibbonTab": "file"})",
         [](PaintSettings& s) { s.activeRibbonTab = RibbonTab::file; }},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintSettings expected;
        c.expectedChange(expected);
        EXPECT_EQ(decoded(c.json), expected);
    }
}

TEST(PaintSettingsTest, FieldOfWrongTypeCostsOnlyThatField)
{
    qv::test::LogCapture capture;
    const PaintSettings s = decoded(R"({"newWidth": "wide", "newHeight": 300, "showsRulers": 1, "defaultFormat": 3,
                    "undoLevels": 2.5, "gridSpacing": 10, "activeRibbonTab": "view"})");
    PaintSettings expected;
    expected.newHeight = 300;
    expected.activeRibbonTab = RibbonTab::view;
    EXPECT_EQ(s, expected);
    const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("preferência 'newWidth' ignorada")));
}

TEST(PaintSettingsTest, ValueThatIsNoObjectFails)
{
    EXPECT_FALSE(PaintSettings::fromJson(QJsonValue(QStringLiteral("settings"))).has_value());
    EXPECT_FALSE(PaintSettings::fromJson(QJsonValue(QJsonArray())).has_value());
}

TEST(PaintSettingsTest, EncodesEveryKeyAndRoundTrips)
{
    PaintSettings s;
    s.newWidth = 33;
    s.defaultFormat = ImageFormat::jpeg;
    s.showsGridLines = true;
    s.gridSpacing = GridSpacing::fixed(50);
    s.activeRibbonTab = RibbonTab::view;
    s.rulerUnit = LengthUnit::inches;
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.size(), 15);
    EXPECT_FALSE(o.contains(QStringLiteral("showsPixelGrid")));
    EXPECT_EQ(o.value(u"showsGridLines"), QJsonValue(true));
    EXPECT_EQ(o.value(u"defaultFormat"), QJsonValue(QStringLiteral("jpeg")));
    EXPECT_EQ(o.value(u"gridSpacing"), QJsonValue(QStringLiteral("px50")));
    EXPECT_EQ(o.value(u"rulerUnit"), QJsonValue(QStringLiteral("inches")));
    EXPECT_EQ(o.value(u"newWidth"), QJsonValue(33));
    EXPECT_EQ(PaintSettings::fromJson(o), s);

    // The legacy key read on the way in is written under its new name only.
    const QJsonObject migrated = decoded(R"({"showsPixelGrid": true})").toJson();
    EXPECT_EQ(migrated.value(u"showsGridLines"), QJsonValue(true));
    EXPECT_FALSE(migrated.contains(QStringLiteral("showsPixelGrid")));
}

struct ValidateCase {
    const char* name;
    std::function<void(PaintSettings&)> stored;
    std::function<void(PaintSettings&)> expected;
    ImageEncoders encoders;
};

TEST(PaintSettingsTest, ValidationClampsIntoRanges)
{
    const ImageEncoders none{};
    const ImageEncoders all{true, true};
    const std::array<ValidateCase, 14> cases{{
        {"width 0", [](auto& s) { s.newWidth = 0; }, [](auto& s) { s.newWidth = 1; }, none},
        {"width 25000", [](auto& s) { s.newWidth = 25000; }, [](auto& s) { s.newWidth = 20000; }, none},
        {"negative height", [](auto& s) { s.newHeight = -4; }, [](auto& s) { s.newHeight = 1; }, none},
        {"undo 0", [](auto& s) { s.undoLevels = 0; }, [](auto& s) { s.undoLevels = 1; }, none},
        {"undo 999", [](auto& s) { s.undoLevels = 999; }, [](auto& s) { s.undoLevels = 200; }, none},
        {"spacing 0", [](auto& s) { s.gridSpacing = GridSpacing::fixed(0); },
         [](auto& s) { s.gridSpacing = GridSpacing::fixed(1); }, none},
        {"spacing 600", [](auto& s) { s.gridSpacing = GridSpacing::fixed(600); },
         [](auto& s) { s.gridSpacing = GridSpacing::fixed(500); }, none},
        {"spacing automatic", [](auto&) {}, [](auto&) {}, none},
        {"heic unwritable", [](auto& s) { s.defaultFormat = ImageFormat::heic; }, [](auto&) {}, none},
        {"gif unwritable", [](auto& s) { s.defaultFormat = ImageFormat::gif; }, [](auto&) {}, none},
        {"heic writable", [](auto& s) { s.defaultFormat = ImageFormat::heic; },
         [](auto& s) { s.defaultFormat = ImageFormat::heic; }, all},
        {"bmp stays", [](auto& s) { s.defaultFormat = ImageFormat::bmp; },
         [](auto& s) { s.defaultFormat = ImageFormat::bmp; }, none},
        {"file tab", [](auto& s) { s.activeRibbonTab = RibbonTab::file; }, [](auto&) {}, none},
        {"view tab", [](auto& s) { s.activeRibbonTab = RibbonTab::view; },
         [](auto& s) { s.activeRibbonTab = RibbonTab::view; }, none},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintSettings stored, expected;
        c.stored(stored);
        c.expected(expected);
        EXPECT_EQ(stored.validated(c.encoders), expected);
    }
}

TEST(PaintSettingsTest, MergeKeepsPreferencesAndUntouchedViewFields)
{
    PaintSettings stored;  // what the pane wrote meanwhile
    stored.undoLevels = 80;
    stored.showsStatusBar = false;
    stored.gridSpacing = GridSpacing::fixed(5);
    PaintSettings base;  // what the window started from
    PaintSettings window = base;
    window.showsRulers = true;
    window.undoLevels = 10;  // a preference never comes from the window
    window.gridSpacing = GridSpacing::fixed(50);

    const PaintSettings merged = stored.mergingViewFields(window, base);
    PaintSettings expected = stored;
    expected.showsRulers = true;
    expected.gridSpacing = GridSpacing::fixed(50);
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(merged.undoLevels, 80);
    EXPECT_FALSE(merged.showsStatusBar);  // untouched by the window although it differs from the window's
}

TEST(PaintSettingsTest, ReplacingViewFieldsSwapsExactlyThem)
{
    PaintSettings a;
    a.newWidth = 10;
    a.defaultFormat = ImageFormat::bmp;
    a.antialiasing = AntialiasLevel::strong;
    PaintSettings b;
    b.newWidth = 99;
    b.undoLevels = 3;
    b.showsRulers = true;
    b.rulerUnit = LengthUnit::centimeters;
    b.showsGridLines = true;
    b.snapsToGrid = true;
    b.gridSpacing = GridSpacing::fixed(100);
    b.showsStatusBar = false;
    b.ribbonCollapsed = true;
    b.activeRibbonTab = RibbonTab::view;

    PaintSettings expected = b;
    expected.newWidth = 10;
    expected.newHeight = a.newHeight;
    expected.defaultFormat = ImageFormat::bmp;
    expected.undoLevels = a.undoLevels;
    expected.antialiasing = AntialiasLevel::strong;
    EXPECT_EQ(a.replacingViewFields(b), expected);
}

}  // namespace

TEST(PaintSettingsTest, SystemEncodersAreProbedOnceAtTheirFirstUse)
{
    std::atomic<int> probes{0};
    ImageEncoders::setSystemProbe([&probes] {
        ++probes;
        return ImageEncoders{true, true};
    });
    EXPECT_EQ(probes.load(), 0);

    PaintSettings stored;
    stored.defaultFormat = ImageFormat::heic;
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([] { (void)ImageEncoders::system(); });
    EXPECT_EQ(stored.validated().defaultFormat, ImageFormat::heic);
    for (auto& t : askers)
        t.join();
    EXPECT_EQ(probes.load(), 1);

    // An answer installed later replaces the probe's.
    ImageEncoders::setSystem({});
    EXPECT_NE(stored.validated().defaultFormat, ImageFormat::heic);
    EXPECT_EQ(probes.load(), 1);
}

// A launch validates the stored settings on the window's thread: a default format every system writes must not
// wait for the probe, which loads every image plugin.
TEST(PaintSettingsTest, AFormatEverySystemWritesNeedsNoProbe)
{
    std::atomic<int> probes{0};
    ImageEncoders::setSystemProbe([&probes] {
        ++probes;
        return ImageEncoders{true, true};
    });
    for (const ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::bmp, ImageFormat::tiff}) {
        PaintSettings stored;
        stored.defaultFormat = format;
        EXPECT_EQ(stored.validated().defaultFormat, format);
    }
    EXPECT_EQ(probes.load(), 0);
    PaintSettings gif;
    gif.defaultFormat = ImageFormat::gif;
    EXPECT_EQ(gif.validated().defaultFormat, ImageFormat::gif);
    EXPECT_EQ(probes.load(), 1);
    ImageEncoders::setSystem({});
}
