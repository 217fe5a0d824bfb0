#include <gtest/gtest.h>

#include <QString>

#include "PaintCore/CompositeLedger.h"
#include "PaintCore/FloatingImageCache.h"

using namespace qv::paint;

namespace {

using Work = CompositeLedger::FrameWork;

Work patch(std::vector<PixelRect> rects)
{
    return {Work::Patch{std::move(rects)}};
}

const Work nothing{Work::Nothing{}};
const Work rebuild{Work::Rebuild{}};

TEST(CompositeLedgerTest, RebuildsFirstThenWaits)
{
    CompositeLedger ledger(0, -3);
    EXPECT_EQ(ledger.bounds(), (PixelRect{0, 0, 1, 1}));
    CompositeLedger l(100, 50);
    l.bitmapChanged({1, 1, 5, 5});  // absorbed by the coming rebuild
    EXPECT_EQ(l.beginFrame(), rebuild);
    EXPECT_EQ(l.beginFrame(), nothing);
    EXPECT_EQ(l.rebuilds(), 1);
    EXPECT_EQ(l.frames(), 2);
}

TEST(CompositeLedgerTest, KeepsOnlyOuterRectangles)
{
    CompositeLedger l(100, 50);
    l.beginFrame();
    l.bitmapChanged({10, 10, 5, 5});
    l.bitmapChanged({12, 12, 2, 2});
    EXPECT_EQ(l.pending(), (std::vector<PixelRect>{{10, 10, 5, 5}}));
    l.beginFrame();
    l.bitmapChanged({12, 12, 2, 2});
    l.bitmapChanged({10, 10, 5, 5});
    EXPECT_EQ(l.pending(), (std::vector<PixelRect>{{10, 10, 5, 5}}));
    l.bitmapChanged({13, 13, 5, 5});  // overlaps without containing: both stay
    l.bitmapChanged({-5, 48, 10, 10});
    l.bitmapChanged({200, 0, 5, 5});
    l.bitmapChanged({1, 1, 0, 5});
    EXPECT_EQ(l.beginFrame(), patch({{10, 10, 5, 5}, {13, 13, 5, 5}, {0, 48, 5, 2}}));
    EXPECT_EQ(l.lastFramePatched(), 25 + 25 + 10);
    EXPECT_EQ(l.beginFrame(), nothing);
    EXPECT_EQ(l.lastFramePatched(), 60);
    EXPECT_EQ(l.patchedPixels(), 25 + 60);
}

TEST(CompositeLedgerTest, RebuildsForWholeCanvasChanges)
{
    CompositeLedger l(100, 50);
    l.beginFrame();
    l.bitmapChanged({-10, -10, 120, 70});
    EXPECT_TRUE(l.needsRebuild());
    EXPECT_EQ(l.beginFrame(), rebuild);
    l.bitmapChanged({0, 0, 100, 50});
    EXPECT_EQ(l.beginFrame(), rebuild);
    EXPECT_EQ(l.lastFramePatched(), 0);
    l.canvasReplaced(30, 30);
    EXPECT_EQ(l.beginFrame(), rebuild);
    EXPECT_EQ(l.bounds(), (PixelRect{0, 0, 30, 30}));
}

TEST(CompositeLedgerTest, CollapsesMoreThanSixtyFourRectangles)
{
    CompositeLedger l(1000, 1000);
    l.beginFrame();
    for (int i = 0; i < 64; ++i)
        l.bitmapChanged({i * 10, 5, 2, 2});
    EXPECT_EQ(l.pending().size(), 64u);
    l.bitmapChanged({900, 900, 3, 3});
    EXPECT_EQ(l.pending(), (std::vector<PixelRect>{{0, 5, 903, 898}}));

    CompositeLedger whole(100, 100);
    whole.beginFrame();
    for (int i = 0; i < 64; ++i)
        whole.bitmapChanged({i, i, 1, 1});
    whole.bitmapChanged({99, 0, 1, 1});
    whole.bitmapChanged({0, 99, 1, 1});  // the collapsed union grows to the whole canvas
    EXPECT_EQ(whole.pending().size(), 2u);
    EXPECT_FALSE(whole.needsRebuild());

    CompositeLedger corners(100, 100);
    corners.beginFrame();
    corners.bitmapChanged({0, 0, 1, 1});
    for (int i = 1; i < 64; ++i)
        corners.bitmapChanged({i, 1, 1, 1});
    corners.bitmapChanged({99, 99, 1, 1});
    EXPECT_TRUE(corners.needsRebuild());
    EXPECT_TRUE(corners.pending().empty());
    corners.overlayChanged();
    EXPECT_EQ(corners.overlayRedraws(), 1);
}

TEST(FloatingImageCacheTest, RendersOnlyWhenTheKeyChanges)
{
    FloatingImageCache<QString> cache;
    int renders = 0;
    const auto render = [&](const FloatingSelection& f, std::optional<RGBA> hidden) -> std::optional<QString> {
        ++renders;
        return QStringLiteral("%1:%2").arg(f.pixels.size()).arg(hidden ? hidden->r : -1);
    };
    FloatingSelection f{std::vector<RGBA>(4, RGBA::black), {0, 0, 2, 2}, false};
    EXPECT_EQ(cache.image(f, std::nullopt, render), QStringLiteral("4:-1"));
    f.rect = {30, 40, 2, 2};
    f.isTransparent = true;
    EXPECT_EQ(cache.image(f, std::nullopt, render), QStringLiteral("4:-1"));
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(cache.image(f, RGBA::white, render), QStringLiteral("4:255"));
    EXPECT_EQ(cache.builds(), 2);
    f.rect = {30, 40, 4, 1};
    cache.image(f, RGBA::white, render);
    EXPECT_EQ(cache.builds(), 3);
    cache.clear();
    cache.image(f, RGBA::white, render);
    EXPECT_EQ(cache.builds(), 4);

    const auto none = [&](const FloatingSelection&, std::optional<RGBA>) -> std::optional<QString> {
        ++renders;
        return std::nullopt;
    };
    FloatingImageCache<QString> empty;
    EXPECT_FALSE(empty.image(f, std::nullopt, none).has_value());
    EXPECT_FALSE(empty.image(f, std::nullopt, none).has_value());
    EXPECT_EQ(empty.builds(), 2);
}

}  // namespace
