#include <array>

#include <gtest/gtest.h>

#include "WindowKit/WindowMatching.h"
#include "WindowKitPrinters.h"

namespace qv::windowkit {
namespace {

using AX = WindowMatching::AXWindowDescriptor;
using CG = WindowMatching::CGWindowDescriptor;
using Match = WindowMatching::WindowMatch;

const QRectF X(100, 100, 400, 300);

QRectF offBy(const QRectF& r, qreal d)
{
    return r.adjusted(d, d, d, d);
}

TEST(WindowMatchingTest, PairsByNumberThenExactFrameThenTolerance)
{
    struct Case {
        const char* name;
        QList<AX> ax;
        QList<CG> cg;
        QList<Match> expected;
    };
    const std::array cases{
        Case{"no elements: one row per entry in entry order",
             {},
             {{5, X}, {3, X}},
             {{std::nullopt, 5}, {std::nullopt, 3}}},
        Case{"no entries: only the elements without a number",
             {{0, 9, X}, {1, std::nullopt, X}, {2, std::nullopt, std::nullopt}},
             {},
             {{1, std::nullopt}, {2, std::nullopt}}},
        Case{"a number not in the list yields no row even with an equal frame",
             {{0, 99, X}},
             {{5, X}},
             {{std::nullopt, 5}}},
        Case{"the later of two elements with the same number wins",
             {{0, 5, std::nullopt}, {1, 5, std::nullopt}},
             {{5, X}},
             {{1, 5}}},
        Case{"exact beats an earlier tolerant candidate",
             {{0, std::nullopt, offBy(X, 1.5)}, {1, std::nullopt, X}},
             {{5, X}},
             {{1, 5}, {0, std::nullopt}}},
        Case{"the earlier of two tolerant elements claims the entry",
             {{0, std::nullopt, offBy(X, 1)}, {1, std::nullopt, offBy(X, 1.5)}},
             {{5, X}, {6, QRectF(0, 0, 10, 10)}},
             {{0, 5}, {std::nullopt, 6}, {1, std::nullopt}}},
        Case{"the later tolerant element looks at later entries",
             {{0, std::nullopt, offBy(X, 1)}, {1, std::nullopt, offBy(X, 1.5)}},
             {{5, X}, {6, offBy(X, 0.5)}},
             {{0, 5}, {1, 6}}},
        Case{"exactly 2.0 points off matches", {{0, std::nullopt, offBy(X, 2.0)}}, {{5, X}}, {{0, 5}}},
        Case{"2.0001 points off does not",
             {{0, std::nullopt, offBy(X, 2.0001)}},
             {{5, X}},
             {{std::nullopt, 5}, {0, std::nullopt}}},
        Case{"NaN never matches",
             {{0, std::nullopt, QRectF(qQNaN(), 100, 400, 300)}},
             {{5, X}},
             {{std::nullopt, 5}, {0, std::nullopt}}},
        Case{"an entry paired by number is never taken by frame",
             {{0, 5, std::nullopt}, {1, std::nullopt, X}},
             {{5, X}},
             {{0, 5}, {1, std::nullopt}}},
        Case{"each entry and each element used once",
             {{0, std::nullopt, X}, {1, std::nullopt, X}},
             {{5, X}, {6, X}},
             {{0, 5}, {1, 6}}},
        Case{"frames compare standardised", {{0, std::nullopt, QRectF(501, 401, -400, -300)}}, {{5, X}}, {{0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowMatching::match(c.ax, c.cg), c.expected);
    }
}

TEST(WindowMatchingTest, DocumentWindowTestTrustsTitleThenSize)
{
    struct Case {
        const char* name;
        QString title;
        QRectF frame;
        bool expected;
    };
    const std::array cases{
        Case{"blank title, too narrow", QStringLiteral(" \n"), QRectF(0, 0, 99, 500), false},
        Case{"blank title, 100 by 100", QStringLiteral(" \n"), QRectF(0, 0, 100, 100), true},
        Case{"one-letter title, empty frame", QStringLiteral("a"), QRectF(), true},
        Case{"negative width counts by magnitude", QString(), QRectF(0, 0, -150, 120), true},
        Case{"empty title, too short", QString(), QRectF(0, 0, 500, 99.5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowMatching::looksLikeDocumentWindow(c.title, c.frame), c.expected);
    }
}

}  // namespace
}  // namespace qv::windowkit
