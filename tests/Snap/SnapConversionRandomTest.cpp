#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/EditorState.h"
#include "Snap/Layout.h"
#include "WindowKit/Geometry.h"

using namespace qv;
using namespace qv::snap;

namespace {

// Numbers a hand-edited record may hold: ordinary fractions, edges of the integer range, not finite ones.
double anyNumber(std::mt19937_64& rng)
{
    static const double kEdges[] = {0,
                                    1,
                                    0.5,
                                    -0.5,
                                    1.0 / 3.0,
                                    0x1p63,
                                    -0x1p63,
                                    0x1p64,
                                    1e300,
                                    -1e300,
                                    1e-300,
                                    qInf(),
                                    -qInf(),
                                    qQNaN(),
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::denorm_min()};
    switch (rng() % 4) {
    case 0:
        return kEdges[rng() % std::size(kEdges)];
    case 1:
        return double(qint64(rng() % 25) - 4) / double(1 + rng() % 12);
    case 2:
        return std::ldexp(double(rng() % 1000) - 500, int(rng() % 140) - 70);
    default:
        return double(rng() % 13) / 12.0;
    }
}

qint64 anyCount(std::mt19937_64& rng)
{
    static const qint64 kEdges[] = {0,
                                    -1,
                                    1,
                                    12,
                                    13,
                                    8,
                                    9,
                                    std::numeric_limits<qint64>::max(),
                                    std::numeric_limits<qint64>::min(),
                                    qint64(1) << 53};
    return rng() % 3 ? qint64(rng() % 14) - 1 : kEdges[rng() % std::size(kEdges)];
}

void expectSoundState(const EditorState& state)
{
    const auto& rects = state.rectangles();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const auto& [a, b] = rects[i];
        EXPECT_TRUE(a.column >= 0 && a.row >= 0 && a.column <= b.column && a.row <= b.row
                    && b.column < state.grid().columns && b.row < state.grid().rows);
        for (qsizetype j = i + 1; j < rects.size(); ++j) {
            const auto& [c, d] = rects[j];
            EXPECT_FALSE(a.column <= d.column && c.column <= b.column && a.row <= d.row && c.row <= b.row);
        }
    }
}

}  // namespace

// Hand-written layouts of any shape through decoding, conversion into the editor and back: a defined answer every
// time. The sanitized copy of this test reports any float-to-integer or signed overflow.
TEST(SnapConversionRandomTest, HandWrittenLayoutsConvertOrFailCleanly)
{
    std::mt19937_64 rng(20261214);
    int converted = 0;
    for (int i = 0; i < 8000; ++i) {
        Layout layout{QStringLiteral("id"), QStringLiteral("name"), {anyCount(rng), anyCount(rng)}, {}, false};
        for (int z = int(rng() % 5); z > 0; --z)
            layout.zones.append({anyNumber(rng), anyNumber(rng), anyNumber(rng), anyNumber(rng)});

        const auto state = EditorState::from(layout);
        if (state && ++converted) {
            expectSoundState(*state);
            EXPECT_EQ(state->rectangles().size(), layout.zones.size());
            if (const auto built = state->build(layout.id, layout.nameKey)) {
                EXPECT_EQ(EditorState::from(*built), state);
            }
        }

        // Frames and hit tests of the same zones on a random area.
        const QRectF area(anyNumber(rng) * 1000, anyNumber(rng) * 1000, anyNumber(rng) * 2000, anyNumber(rng) * 2000);
        for (const Zone& z : layout.zones) {
            const QRectF r = z.rect(area, anyNumber(rng) * 100);
            EXPECT_FALSE(r.width() < 0 || r.height() < 0);
        }
        (void)hitTest(layout.zones, QPointF(anyNumber(rng) * 1000, anyNumber(rng) * 1000), area);
        (void)layout.grid.zone({anyCount(rng), anyCount(rng)}, {anyCount(rng), anyCount(rng)});

        // The stored form, intact or with one byte changed.
        QByteArray bytes = json::encodeBytes(layout);
        const auto decoded = json::decodeBytes<Layout>(bytes);
        const bool finite = std::all_of(layout.zones.begin(), layout.zones.end(), [](const Zone& z) {
            return std::isfinite(z.x) && std::isfinite(z.y) && std::isfinite(z.width) && std::isfinite(z.height);
        });
        if (finite) {
            EXPECT_EQ(decoded, layout);
        }
        if (!bytes.isEmpty())
            bytes[qsizetype(rng() % quint64(bytes.size()))] = char(rng());
        if (const auto mutated = json::decodeBytes<Layout>(bytes))
            (void)EditorState::from(*mutated);
    }
    EXPECT_GT(converted, 0);
}

// Painting random cells on random grids keeps every invariant, and a complete state survives building and
// converting back.
TEST(SnapConversionRandomTest, PaintedStatesSurviveTheRoundTrip)
{
    std::mt19937_64 rng(7);
    for (int i = 0; i < 1500; ++i) {
        EditorState state(Grid{1 + qint64(rng() % 12), 1 + qint64(rng() % 8)});
        for (int p = 0; p < 40; ++p) {
            const Cell a{qint64(rng() % 14) - 1, qint64(rng() % 10) - 1};
            const Cell b = rng() % 3 ? a : Cell{qint64(rng() % 14) - 1, qint64(rng() % 10) - 1};
            if (rng() % 6 == 0)
                state.remove(a);
            else
                (void)state.paint(a, b);
        }
        expectSoundState(state);
        // Fill what is left one cell at a time, so that every state ends complete.
        for (qint64 c = 0; c < state.grid().columns; ++c)
            for (qint64 r = 0; r < state.grid().rows; ++r)
                (void)state.paint({c, r}, {c, r});
        ASSERT_EQ(state.validate(), std::nullopt);
        const auto layout = state.build(QStringLiteral("x"), QStringLiteral("y"));
        ASSERT_TRUE(layout);
        EXPECT_EQ(EditorState::from(*layout), state);
        EXPECT_EQ(json::decodeBytes<Layout>(json::encodeBytes(*layout)), *layout);
    }
}

// The geometry helper on random rectangles, infinities and NaN included: an intersection has area, the ratio stays
// in 0 ... 1 and an inset is never negative.
TEST(SnapConversionRandomTest, GeometryHelperStaysWithinItsBounds)
{
    namespace geometry = qv::windowkit::geometry;
    std::mt19937_64 rng(99);
    for (int i = 0; i < 20000; ++i) {
        const QRectF a(anyNumber(rng) * 100, anyNumber(rng) * 100, anyNumber(rng) * 100, anyNumber(rng) * 100);
        const QRectF b(anyNumber(rng) * 100, anyNumber(rng) * 100, anyNumber(rng) * 100, anyNumber(rng) * 100);
        if (const auto common = geometry::intersection(a, b)) {
            EXPECT_GT(common->width(), 0);
            EXPECT_GT(common->height(), 0);
        }
        const qreal ratio = geometry::intersectionOverUnion(a, b);
        EXPECT_TRUE(ratio >= 0 && ratio <= 1) << ratio;
        const QRectF inset = geometry::inset(a, anyNumber(rng) * 100, anyNumber(rng) * 100);
        EXPECT_FALSE(inset.width() < 0 || inset.height() < 0);
    }
}
