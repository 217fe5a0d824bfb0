#include <array>
#include <optional>

#include <gtest/gtest.h>

#include "WindowKit/DockReader.h"
#include "WindowKit/FakeDockReader.h"
#include "WindowKit/Geometry.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

DockIcon icon(const QRectF& frame, const char* name, DockIconKind kind = DockIconKind::application,
              std::optional<QString> bundleID = std::nullopt, bool running = false)
{
    return DockIcon{frame, QString::fromUtf8(name), std::move(bundleID), running, kind};
}

TEST(DockReaderTest, EdgeFollowsTheFrameShapeAndTheNearerSide)
{
    const QRectF screen(0, 0, 1000, 800);
    struct Case {
        const char* what;
        QRectF dock;
        DockEdge expected;
    };
    const std::array cases{
        Case{"square", QRectF(468, 0, 64, 64), DockEdge::bottom},
        Case{"wide", QRectF(200, 0, 600, 60), DockEdge::bottom},
        Case{"tall at the left edge", QRectF(0, 100, 60, 600), DockEdge::left},
        Case{"tall at the right edge", QRectF(940, 100, 60, 600), DockEdge::right},
        Case{"tall, equally far from both sides", QRectF(470, 100, 60, 600), DockEdge::left},
        // Empty frames go by the edge nearest their origin; ties prefer bottom, then left.
        Case{"empty, as far from bottom as from left", QRectF(100, 100, 0, 0), DockEdge::bottom},
        Case{"empty, nearer the left", QRectF(10, 300, 0, 40), DockEdge::left},
        Case{"empty, nearer the right", QRectF(990, 300, 40, 0), DockEdge::right},
        Case{"empty, as far from left as from right", QRectF(500, 600, 0, 0), DockEdge::left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DockReader::edge(c.dock, screen), c.expected);
    }
}

TEST(DockReaderTest, ScreenFrameTakesItsFourPassesInOrder)
{
    const QRectF left(0, 0, 1000, 800);
    const QRectF right(1000, 0, 1000, 800);
    const QRectF far(2000, 0, 1000, 800);
    const QRectF below(0, -100, 2000, 100);
    const QRectF narrow(0, 0, 100, 800);
    const QRectF beside(100, 0, 1000, 800);
    struct Case {
        const char* what;
        QRectF dock;
        QList<QRectF> screens;
        std::optional<QRectF> expected;
    };
    const std::array cases{
        Case{"no screens", QRectF(0, 0, 100, 60), {}, std::nullopt},
        Case{"just below a screen, though another holds it", QRectF(400, -60.5, 200, 60), {below, left}, left},
        Case{"just left of a screen", QRectF(39.5, 300, 60, 200), {narrow, beside}, beside},
        Case{"just right of a screen", QRectF(1000.5, 300, 60, 200), {left}, left},
        Case{"more than a point below", QRectF(400, -62, 200, 60), {far, left}, left},
        Case{"contained", QRectF(1200, 0, 400, 60), {left, right}, right},
        Case{"straddling, more on the second", QRectF(800, 0, 500, 60), {left, right}, right},
        Case{"straddling evenly", QRectF(750, 0, 500, 60), {left, right}, left},
        Case{"apart, nearer the second",
             QRectF(1600, 1000, 200, 60),
             {left, QRectF(2000, 0, 1000, 800)},
             QRectF(2000, 0, 1000, 800)},
        Case{"apart, equally far", QRectF(1400, 1000, 200, 60), {left, QRectF(2000, 0, 1000, 800)}, left},
        Case{"empty, origin inside the second", QRectF(1500, 10, 0, 0), {left, right}, right},
        Case{"empty, origin on a shared edge", QRectF(1000, 10, 0, 0), {left, right}, right},
        Case{"empty, origin outside every screen", QRectF(2300, 900, 0, 0), {left, right}, right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QRectF> found = DockReader::screenFrame(c.dock, c.screens);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_TRUE(geometry::sameRect(*found, *c.expected)) << found->x() << " " << found->y();
        }
    }
}

TEST(DockReaderTest, IconAtHitsTheFirstIconInsideTheDockFrame)
{
    const DockIcon first = icon(QRectF(100, 0, 64, 64), "first");
    const DockIcon second = icon(QRectF(164, 0, 64, 64), "second");
    const DockIcon overlapping = icon(QRectF(180, 0, 64, 64), "overlapping");
    const DockIcon outside = icon(QRectF(500, 0, 64, 64), "outside");
    const DockSnapshot snapshot(DockEdge::bottom, QRectF(100, 0, 300, 64), {first, second, overlapping, outside},
                                QRectF(0, 0, 1000, 800));
    struct Case {
        const char* what;
        QPointF point;
        std::optional<DockIcon> expected;
    };
    const std::array cases{
        Case{"inside the first", QPointF(120, 10), first},
        Case{"on the first's right edge", QPointF(164, 10), second},
        Case{"where two overlap", QPointF(190, 10), second},
        Case{"on the Dock's top edge", QPointF(120, 64), std::nullopt},
        Case{"on the Dock's bottom edge", QPointF(120, 0), first},
        Case{"in the Dock, over no icon", QPointF(390, 10), std::nullopt},
        Case{"on an icon outside the Dock", QPointF(510, 10), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DockReader::iconAt(c.point, snapshot), c.expected);
    }
    const DockSnapshot empty(DockEdge::bottom, QRectF(100, 0, 300, 64), {}, QRectF(0, 0, 1000, 800));
    EXPECT_EQ(DockReader::iconAt(QPointF(120, 10), empty), std::nullopt);
}

TEST(DockReaderTest, UsableTopNeverRisesAboveTheScreen)
{
    const QRectF screen(0, 100, 1000, 800);
    struct Case {
        std::optional<qreal> given;
        qreal expected;
    };
    for (const Case& c : {Case{std::nullopt, 900}, Case{1200, 900}, Case{900, 900}, Case{875, 875}}) {
        SCOPED_TRACE(c.given.value_or(-1));
        EXPECT_EQ(DockSnapshot(DockEdge::bottom, QRectF(), {}, screen, c.given).usableTop(), c.expected);
    }
}

TEST(DockReaderTest, SnapshotJsonRoundTripsAndRefusesBadNumbers)
{
    const DockSnapshot snapshot(
        DockEdge::left, QRectF(0, 120.5, 64, 500),
        {icon(QRectF(0, 560, 64, 60), "Notes", DockIconKind::application, QStringLiteral("app.quorvelle.notes"), true),
         icon(QRectF(0, 500, 64, 60), "Sem título", DockIconKind::application),
         icon(QRectF(0, 490, 64, 10), "", DockIconKind::separator),
         icon(QRectF(0, 120.5, 64, 60), "Lixeira", DockIconKind::trash)},
        QRectF(0, 0, 1440, 900), 875);
    const QByteArray bytes = json::encodeBytes(snapshot);
    const auto decoded = json::decodeBytes<DockSnapshot>(bytes);
    ASSERT_TRUE(decoded) << decoded.error().description.toStdString();
    EXPECT_EQ(*decoded, snapshot);
    EXPECT_EQ(json::encodeBytes(*decoded), bytes);

    const QByteArray frame = R"("frame":{"height":60,"width":200,"x":0,"y":0})";
    const QByteArray screen = R"("screen":{"height":800,"width":1000,"x":0,"y":0})";
    const std::array bad{
        QByteArray(R"({"edge":"top",)" + frame + "," + screen + R"(,"icons":[],"usableTop":800})"),
        QByteArray(R"({"edge":"bottom","frame":{"height":60,"width":2e6,"x":0,"y":0},)" + screen
                   + R"(,"icons":[],"usableTop":800})"),
        QByteArray(R"({"edge":"bottom",)" + frame + "," + screen + R"(,"icons":[{"appName":"x"}],"usableTop":800})"),
        QByteArray(R"({"edge":"bottom",)" + frame + "," + screen + R"(,"usableTop":800})"),
        QByteArray(R"({"edge":"bottom",)" + frame + "," + screen + R"(,"icons":[],"usableTop":"high"})"),
    };
    for (const QByteArray& text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(json::decodeBytes<DockSnapshot>(text));
    }
}

TEST(DockReaderTest, FakeReaderAnswersWhatItWasGiven)
{
    const DockSnapshot snapshot(DockEdge::bottom, QRectF(0, 0, 64, 64), {}, QRectF(0, 0, 1000, 800));
    FakeDockReader reader(snapshot);
    EXPECT_EQ(reader.snapshot(), snapshot);
    reader.setStubbedSnapshot(std::nullopt);
    EXPECT_EQ(reader.snapshot(), std::nullopt);
    EXPECT_EQ(reader.snapshotCallCount(), 2);
    EXPECT_EQ(FakeDockReader().snapshot(), std::nullopt);
}

}  // namespace
}  // namespace qv::windowkit
