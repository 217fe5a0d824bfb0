#include <limits>

#include <gtest/gtest.h>

#include "WindowKit/WindowHandle.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::windowkit {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

/// 4 bytes a pixel, no row padding.
QImage image(int width, int height = 1)
{
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::red);
    return result;
}

WindowHandle window(quint32 id, qint32 pid = 100)
{
    return WindowHandle(id, pid);
}

class ThumbnailCacheTest : public ::testing::Test {
protected:
    static ThumbnailCache cache(qsizetype maxEntries = 10, qint64 maxBytes = 1 << 20)
    {
        return ThumbnailCache(30, 120, maxEntries, maxBytes);
    }
};

TEST_F(ThumbnailCacheTest, FreshAndStaleAtTheirBounds)
{
    struct Case {
        const char* name;
        double now;
        bool fresh;
        bool stale;
    };
    const double storedAt = 1000;
    const Case cases[] = {
        {"just stored", 1000, true, true},
        {"exactly ttl old", 1030, true, true},
        {"a moment past ttl", 1030.001, false, true},
        {"exactly staleTTL old", 1120, false, true},
        {"past staleTTL", 1120.001, false, false},
        {"stored later than now", 900, true, true},
        {"now is NaN", kNotANumber, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailCache subject(30, 120, 10, 1 << 20);
        subject.store(image(2), window(1), storedAt);
        EXPECT_EQ(!subject.fresh(window(1), c.now).isNull(), c.fresh);
        EXPECT_EQ(!subject.stale(window(1), c.now).isNull(), c.stale);
        EXPECT_EQ(subject.count(), 1) << "a read never removes an old entry";
    }
}

TEST_F(ThumbnailCacheTest, InfiniteStaleTTLKeepsEveryAge)
{
    ThumbnailCache subject(30, kInfinity, 10, 1 << 20);
    subject.store(image(2), window(1), 0);
    EXPECT_FALSE(subject.stale(window(1), 1e12).isNull());
}

TEST_F(ThumbnailCacheTest, AFailedFreshReadKeepsTheOrderAndAStaleReadMovesTheEntryBack)
{
    ThumbnailCache subject = cache();
    subject.store(image(2), window(1), 0);
    subject.store(image(2), window(2), 100);
    EXPECT_TRUE(subject.fresh(window(1), 100).isNull());
    EXPECT_EQ(subject.order(), (QList<quint32>{1, 2}));
    EXPECT_FALSE(subject.stale(window(1), 100).isNull());
    EXPECT_EQ(subject.order(), (QList<quint32>{2, 1}));
}

TEST_F(ThumbnailCacheTest, ReplacingMovesToTheBackAndCountsOnce)
{
    ThumbnailCache subject = cache();
    subject.store(image(2), window(1), 0);
    subject.store(image(3), window(2), 0);
    subject.store(image(5), window(1), 10);
    EXPECT_EQ(subject.order(), (QList<quint32>{2, 1}));
    EXPECT_EQ(subject.totalBytes(), 3 * 4 + 5 * 4);
    EXPECT_EQ(subject.fresh(window(1), 10).width(), 5);
}

TEST_F(ThumbnailCacheTest, EvictsTheLeastRecentlyUsed)
{
    struct Case {
        const char* name;
        qsizetype maxEntries;
        qint64 maxBytes;
        QList<quint32> expected;
    };
    // A, B, read A, then C: B was used least recently.
    const Case cases[] = {
        {"by count", 2, 1 << 20, {1, 3}},
        {"by bytes", 10, 3 * 40 - 1, {1, 3}},
        {"both within bounds", 3, 3 * 40, {2, 1, 3}},
        {"maxEntries 0 keeps the one just stored", 0, 1 << 20, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThumbnailCache subject(30, 120, c.maxEntries, c.maxBytes);
        subject.store(image(10), window(1), 0);
        subject.store(image(10), window(2), 0);
        subject.fresh(window(1), 0);
        subject.store(image(10), window(3), 0);
        EXPECT_EQ(subject.order(), c.expected);
        EXPECT_EQ(subject.totalBytes(), c.expected.size() * 40);
    }
}

TEST_F(ThumbnailCacheTest, KeepsALoneOversizedImageUntilAnotherComes)
{
    ThumbnailCache subject = cache(10, 100);
    subject.store(image(100), window(1), 0);
    EXPECT_EQ(subject.count(), 1);
    EXPECT_EQ(subject.totalBytes(), 400);
    subject.store(image(2), window(2), 0);
    EXPECT_EQ(subject.order(), (QList<quint32>{2}));
    EXPECT_EQ(subject.totalBytes(), 8);
}

TEST_F(ThumbnailCacheTest, CountsTheRowStride)
{
    ThumbnailCache subject = cache();
    const QImage padded(3, 4, QImage::Format_RGB888);  // 9 bytes of pixels in a 12-byte row
    subject.store(padded, window(1), 0);
    EXPECT_EQ(subject.totalBytes(), padded.bytesPerLine() * 4);
    EXPECT_EQ(subject.totalBytes(), 48);
}

TEST_F(ThumbnailCacheTest, RemovesByNullImageWindowProcessAndAll)
{
    ThumbnailCache subject = cache();
    subject.store(image(1), window(1, 100), 0);
    subject.store(image(2), window(2, 100), 0);
    subject.store(image(3), window(3, 200), 0);
    subject.store(image(4), window(4, 300), 0);

    subject.store(QImage(), window(4, 300), 0);
    EXPECT_EQ(subject.order(), (QList<quint32>{1, 2, 3}));
    EXPECT_EQ(subject.totalBytes(), 24);

    subject.invalidate(100);
    EXPECT_EQ(subject.order(), (QList<quint32>{3}));
    EXPECT_EQ(subject.totalBytes(), 12);

    subject.store(image(5), window(5, 300), 0);
    subject.invalidate(window(3, 200));
    EXPECT_EQ(subject.order(), (QList<quint32>{5}));

    subject.clearAll();
    EXPECT_EQ(subject.count(), 0);
    EXPECT_EQ(subject.totalBytes(), 0);
    EXPECT_TRUE(subject.stale(window(5, 300), 0).isNull());
}

TEST_F(ThumbnailCacheTest, IgnoresHandlesWithoutANumber)
{
    ThumbnailCache subject = cache();
    const WindowHandle numberless(std::nullopt, 100, 7);
    subject.store(image(2), numberless, 0);
    EXPECT_EQ(subject.count(), 0);
    subject.store(image(2), window(1, 100), 0);
    EXPECT_TRUE(subject.stale(numberless, 0).isNull());
    subject.invalidate(numberless);
    EXPECT_EQ(subject.count(), 1);
}

TEST_F(ThumbnailCacheTest, AReusedNumberOfAnotherProcessMissesAndDropsTheOldImage)
{
    ThumbnailCache subject = cache();
    subject.store(image(2), window(1, 100), 0);
    EXPECT_TRUE(subject.stale(window(1, 200), 0).isNull());
    EXPECT_EQ(subject.count(), 0);
    EXPECT_TRUE(subject.stale(window(1, 100), 0).isNull());
}

}  // namespace
}  // namespace qv::windowkit
