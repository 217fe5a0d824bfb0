#include <gtest/gtest.h>

#include <QVariantMap>

#include "Snap/MissionControlDetector.h"
#include "SnapPrinters.h"

using namespace qv::snap;
using Snapshot = MissionControlDetector::WindowSnapshot;

namespace {

const QList<QRectF> kDisplays = {QRectF(0, 0, 1440, 900), QRectF(1440, -100, 1920, 1080)};

Snapshot dock(quint32 id, QRectF bounds, qint64 layer = 20)
{
    return {id, QStringLiteral("Dock"), layer, bounds};
}

QVariantMap entry(QVariant number, QVariant owner, QVariant bounds, QVariant layer = {})
{
    QVariantMap m{{QStringLiteral("kCGWindowNumber"), number},
                  {QStringLiteral("kCGWindowOwnerName"), owner},
                  {QStringLiteral("kCGWindowBounds"), bounds}};
    if (layer.isValid())
        m.insert(QStringLiteral("kCGWindowLayer"), layer);
    return m;
}

QVariantMap rectMap(double x, double y, double w, double h)
{
    return {{QStringLiteral("X"), x},
            {QStringLiteral("Y"), y},
            {QStringLiteral("Width"), w},
            {QStringLiteral("Height"), h}};
}

}  // namespace

TEST(MissionControlDetectorTest, DecidesFromNewDisplayCoveringDockWindows)
{
    struct Case {
        const char* name;
        QList<Snapshot> atDragStart;
        QList<Snapshot> now;
        bool open;
    };
    const Case cases[] = {
        {"two covering windows that were there already",
         {dock(1, kDisplays[0]), dock(2, kDisplays[1])},
         {dock(1, kDisplays[0]), dock(2, kDisplays[1])},
         false},
        {"two new windows within 1 pt",
         {},
         {dock(3, QRectF(1, -1, 1441, 899)), dock(4, QRectF(1439, -99, 1919, 1081))},
         true},
        {"both on the same display", {}, {dock(3, kDisplays[0]), dock(4, kDisplays[0])}, true},
        {"one new window", {dock(1, kDisplays[0])}, {dock(1, kDisplays[0]), dock(2, kDisplays[1])}, false},
        {"off by 1.5 pt in width",
         {},
         {dock(3, QRectF(0, 0, 1441.5, 900)), dock(4, QRectF(1440, -100, 1918.5, 1080))},
         false},
        {"off by 1.5 pt in y", {}, {dock(3, QRectF(0, 1.5, 1440, 900)), dock(4, kDisplays[1])}, false},
        {"one below layer 0", {}, {dock(3, kDisplays[0], -1), dock(4, kDisplays[1])}, false},
        {"layer 0 counts", {}, {dock(3, kDisplays[0], 0), dock(4, kDisplays[1], 0)}, true},
        // The baseline looks at no layer, so a window seen low at the start never counts later.
        {"below layer 0 at the start",
         {dock(3, kDisplays[0], -1)},
         {dock(3, kDisplays[0]), dock(4, kDisplays[1])},
         false},
        {"another owner, whatever its size",
         {},
         {{5, QStringLiteral("Finder"), 20, kDisplays[0]}, {6, QStringLiteral("Finder"), 20, kDisplays[1]}},
         false},
        {"the owner name is matched exactly",
         {},
         {{5, QStringLiteral("dock"), 20, kDisplays[0]}, {6, QStringLiteral("Dock "), 20, kDisplays[1]}},
         false},
        {"small Dock windows", {}, {dock(3, QRectF(0, 850, 1440, 50)), dock(4, QRectF(0, 0, 200, 200))}, false},
        {"nothing on screen", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSet<quint32> base = MissionControlDetector::baseline(c.atDragStart, kDisplays);
        EXPECT_EQ(MissionControlDetector::isOpen(base, c.now, kDisplays), c.open);
    }
    // Before any baseline every covering window is new.
    EXPECT_TRUE(MissionControlDetector::isOpen({}, {dock(1, kDisplays[0]), dock(2, kDisplays[1])}, kDisplays));
    EXPECT_FALSE(MissionControlDetector::isOpen({}, {dock(1, kDisplays[0]), dock(2, kDisplays[1])}, {}));
}

TEST(MissionControlDetectorTest, ReadsTheWindowList)
{
    const QVariantMap bounds = rectMap(0, 0, 1440, 900);
    const QVariantList list = {
        entry(41, QStringLiteral("Dock"), bounds, 20),
        entry(42.0, QStringLiteral("Dock"), bounds),                       // layer absent: 0
        entry(qlonglong(43), QStringLiteral("Dock"), bounds, 2.5),         // layer not an integer: 0
        entry(4294967295.0, QStringLiteral("Dock"), bounds, -1),           // the largest window number
        entry(4294967296.0, QStringLiteral("Dock"), bounds),               // beyond 32 bits
        entry(-1, QStringLiteral("Dock"), bounds),                         // negative
        entry(44.5, QStringLiteral("Dock"), bounds),                       // not an integer
        entry(QStringLiteral("45"), QStringLiteral("Dock"), bounds),       // not a number
        entry(46, 7, bounds),                                              // owner not a string
        entry(47, QStringLiteral("Dock"), QVariant()),                     // no bounds
        entry(48, QStringLiteral("Dock"), QVariantList{0, 0, 1440, 900}),  // bounds not a rectangle map
        entry(49, QStringLiteral("Dock"), QVariantMap{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 0}}),
        QVariant(QStringLiteral("not an entry")),
        entry(50, QStringLiteral("Finder"), rectMap(10, 20, 300.5, 200)),
    };
    const QList<Snapshot> expected = {
        {41, QStringLiteral("Dock"), 20, QRectF(0, 0, 1440, 900)},
        {42, QStringLiteral("Dock"), 0, QRectF(0, 0, 1440, 900)},
        {43, QStringLiteral("Dock"), 0, QRectF(0, 0, 1440, 900)},
        {4294967295u, QStringLiteral("Dock"), -1, QRectF(0, 0, 1440, 900)},
        {50, QStringLiteral("Finder"), 0, QRectF(10, 20, 300.5, 200)},
    };
    EXPECT_EQ(MissionControlDetector::snapshots(list), expected);
}

TEST(MissionControlDetectorTest, AnUnreadableListIsEmptyAndNeverOpen)
{
    const QVariantList unreadable = {QVariant(3), QVariant(QStringLiteral("x")), QVariant(QVariantList{})};
    const auto windows = MissionControlDetector::snapshots(unreadable);
    EXPECT_TRUE(windows.isEmpty());
    EXPECT_TRUE(MissionControlDetector::baseline(windows, kDisplays).isEmpty());
    EXPECT_FALSE(MissionControlDetector::isOpen({}, windows, kDisplays));
}

TEST(MissionControlDetectorTest, DisplaysTurnTopLeftInOrder)
{
    // A primary screen 900 tall and a taller one to its right whose bottom sits 100 below the primary's.
    const auto displays =
        MissionControlDetector::displayBounds({QRectF(0, 0, 1440, 900), QRectF(1440, -100, 1920, 1080)}, 900);
    ASSERT_EQ(displays.size(), 2);
    EXPECT_TRUE(sameRect(displays[0], QRectF(0, 0, 1440, 900)));
    EXPECT_TRUE(sameRect(displays[1], QRectF(1440, -80, 1920, 1080)));
    EXPECT_TRUE(MissionControlDetector::displayBounds({}, 900).isEmpty());
}

TEST(MissionControlDetectorTest, TheStandInAnswersFalseAndKeepsNothing)
{
    // Nothing to read on this platform: no member beyond the interface's.
    static_assert(sizeof(MissionControlDetector) == sizeof(MissionControlSensing));
    MissionControlDetector detector;
    MissionControlSensing& sensing = detector;
    EXPECT_FALSE(sensing.isOpen());
    sensing.dragBegan();
    EXPECT_FALSE(sensing.isOpen());
}
