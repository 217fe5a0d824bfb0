#include <thread>
#include <vector>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/FolderIcon.h"
#include "ExplorerApp/KnownFolderIcon.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "QuorvelleCore/Foundation/L.h"

using qv::explorer::KnownFolder;
using qv::explorerapp::FolderIcon;
using qv::explorerapp::KnownFolderIcon;

namespace {

int knownIconAlphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

int knownIconWhitePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qAlpha(p) > 240 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
        }
    return count;
}

}  // namespace

// The compact style fills the whole width with the folder; the full style keeps a side margin and a shadow. Both
// carry the white symbol, drawn without any icon theme.
TEST(KnownFolderIconTest, CompactStyleAtSmallSizesAndFullStyleAbove)
{
    EXPECT_TRUE(KnownFolderIcon::isCompact(16));
    EXPECT_TRUE(KnownFolderIcon::isCompact(24));
    EXPECT_FALSE(KnownFolderIcon::isCompact(25));

    const QImage compact = KnownFolderIcon::render(KnownFolder::documents, 16, 1);
    ASSERT_EQ(compact.size(), QSize(16, 16));
    EXPECT_GT(knownIconAlphaAt(compact, 0, 12), 200);  // no side margin
    EXPECT_GT(knownIconWhitePixels(compact), 0);

    const QImage full = KnownFolderIcon::render(KnownFolder::documents, 64, 1);
    ASSERT_EQ(full.size(), QSize(64, 64));
    EXPECT_LT(knownIconAlphaAt(full, 0, 40), 16);  // the margin of 0.05 of the side
    EXPECT_GT(knownIconAlphaAt(full, 5, 40), 200);
    EXPECT_GT(knownIconWhitePixels(full), 0);
    // The documents folder is blue.
    const QRgb body = full.pixel(8, 52);
    EXPECT_GT(qBlue(body), qRed(body) + 60);
}

TEST(KnownFolderIconTest, EveryKindDrawsItsOwnColourAndSymbol)
{
    for (KnownFolder kind : {KnownFolder::home, KnownFolder::applications, KnownFolder::desktop, KnownFolder::documents,
                             KnownFolder::downloads, KnownFolder::movies, KnownFolder::pictures, KnownFolder::music,
                             KnownFolder::publicFolder}) {
        SCOPED_TRACE(int(kind));
        const QImage image = KnownFolderIcon::render(kind, 64, 1);
        EXPECT_GT(knownIconWhitePixels(image), 4);
        const QColor expected = KnownFolderIcon::style(kind).colour;
        const QColor body = QColor::fromRgba(image.pixel(10, 52));
        EXPECT_LT(std::abs(body.hue() - expected.hue()) % 360, 25) << body.name().toStdString();
    }
}

// A 2x drawing is its own bitmap of twice the pixels, kept beside the 1x one; repeated drawings share the bitmap.
TEST(KnownFolderIconTest, TwoTimesScaleRendersSeparatelyFromOneTimes)
{
    const QImage twice = KnownFolderIcon::raster(KnownFolder::pictures, 32, 2);
    const QImage once = KnownFolderIcon::raster(KnownFolder::pictures, 32, 1);
    EXPECT_EQ(twice.size(), QSize(64, 64));
    EXPECT_EQ(twice.devicePixelRatio(), 2.0);
    EXPECT_EQ(once.size(), QSize(32, 32));
    EXPECT_NE(twice.cacheKey(), once.cacheKey());
    EXPECT_EQ(KnownFolderIcon::raster(KnownFolder::pictures, 31.2, 2).cacheKey(), twice.cacheKey());

    // The icon picks the scale from the device it is drawn on.
    QImage screen(64, 64, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::transparent);
    {
        QPainter p(&screen);
        KnownFolderIcon::image(KnownFolder::pictures).paint(&p, QRect(0, 0, 32, 32));
    }
    EXPECT_GT(qAlpha(screen.pixel(32, 40)), 200);
    // Drawn at 37 points on the 2x device: the bitmap of scale 2, not one of the device ratio applied twice.
    {
        QPainter p(&screen);
        KnownFolderIcon::image(KnownFolder::music).paint(&p, QRect(0, 0, 37, 37));
    }
    EXPECT_TRUE(KnownFolderIcon::hasRaster(KnownFolder::music, 37, 2));
    EXPECT_FALSE(KnownFolderIcon::hasRaster(KnownFolder::music, 37, 4));
    EXPECT_FALSE(KnownFolderIcon::hasRaster(KnownFolder::music, 37, 1));
    const QPixmap pixmap = KnownFolderIcon::image(KnownFolder::pictures).pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
}

TEST(KnownFolderIconTest, DeviceScaleAndTinyAndHugeSizesAreBounded)
{
    const struct {
        qreal transform;
        int scale;
    } scales[] = {{1.0, 1}, {1.5, 1}, {2.0, 2}, {2.1, 3}, {1e9, KnownFolderIcon::maximumScale}, {qQNaN(), 1}};
    for (const auto& row : scales)
        EXPECT_EQ(KnownFolderIcon::deviceScale(row.transform), row.scale) << row.transform;

    const QImage tiny = KnownFolderIcon::raster(KnownFolder::music, 0.4, 1);
    EXPECT_EQ(tiny.size(), QSize(1, 1));
    EXPECT_EQ(KnownFolderIcon::raster(KnownFolder::music, -5, 0).size(), QSize(1, 1));
    EXPECT_EQ(KnownFolderIcon::raster(KnownFolder::music, qInf(), 1).size(), QSize(1, 1));
    EXPECT_EQ(KnownFolderIcon::render(KnownFolder::music, 1 << 30, 1 << 20).width(),
              KnownFolderIcon::maximumPoints * KnownFolderIcon::maximumScale);
}

// Worker threads draw the icons too: the stores are locked and the glyphs come from the bundled drawings alone.
TEST(KnownFolderIconTest, DrawingOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> workers;
    std::atomic<int> drawn{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t, &drawn] {
            for (int i = 0; i < 60; ++i) {
                const auto kind = KnownFolder((t + i) % 9);
                const QImage image = KnownFolderIcon::raster(kind, 8 + (i % 40), 1 + (i % 2));
                drawn += !image.isNull();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(drawn.load(), 240);
    EXPECT_LE(KnownFolderIcon::cachedRasterCount(), KnownFolderIcon::rasterLimit);
}

TEST(KnownFolderIconTest, RasterCacheStaysBounded)
{
    for (int points = 1; points <= KnownFolderIcon::rasterLimit + 20; ++points)
        (void)KnownFolderIcon::raster(KnownFolder::home, points, 1);
    EXPECT_EQ(KnownFolderIcon::cachedRasterCount(), KnownFolderIcon::rasterLimit);
}

// The picker's tiles: fractions of a point share one cached image; every choice of the catalogue draws its symbol
// in its tint over the folder.
TEST(FolderIconTest, FractionalSizesShareOneCachedImage)
{
    const auto& choice = qv::explorer::FolderIconCatalog::choices().front();
    const QImage a = FolderIcon::render(choice, 47.6);
    const QImage b = FolderIcon::render(choice, 47.2);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.size(), QSize(47, 47));
    EXPECT_NE(FolderIcon::render(choice, 48).cacheKey(), a.cacheKey());
    EXPECT_EQ(FolderIcon::draw(choice, qQNaN()).size(), QSize(1, 1));
    EXPECT_EQ(FolderIcon::draw(choice, 1e12).size(), QSize(FolderIcon::maximumSize, FolderIcon::maximumSize));

    for (const auto& each : qv::explorer::FolderIconCatalog::choices()) {
        SCOPED_TRACE(each.symbol.toStdString());
        const QImage plain = FolderIcon::draw({u"no.such.symbol"_qs, each.tint}, 48);
        const QImage drawn = FolderIcon::draw(each, 48);
        EXPECT_NE(plain, drawn);
    }
}

namespace {

QCoro::Task<> folderIconChoiceInto(QCoro::Task<std::optional<QString>> question,
                                   std::optional<std::optional<QString>>* out)
{
    *out = co_await std::move(question);
}

QFileDialog* folderIconPanel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<QFileDialog*>(widget);
            panel && panel->objectName() == u"explorer.folderIcon.chooseImage" && panel->isVisible())
            return panel;
    return nullptr;
}

}  // namespace

TEST(FolderIconTest, ChosenImageIsTheAcceptedPanelsFirstFile)
{
    EXPECT_EQ(FolderIcon::chosenImage(true, {u"/a.png"_qs, u"/b.png"_qs}), u"/a.png"_qs);
    EXPECT_EQ(FolderIcon::chosenImage(false, {u"/a.png"_qs}), std::nullopt);
    EXPECT_EQ(FolderIcon::chosenImage(true, {}), std::nullopt);
    EXPECT_EQ(FolderIcon::chosenImage(true, {QString()}), std::nullopt);
}

// The panel as the properties window opens it: a cancel and a closed window give none, a confirmed file its path.
TEST(FolderIconTest, ImagePanelAnswers)
{
    QTemporaryDir dir;
    const QString image = dir.path() + u"/ícone.png"_qs;
    ASSERT_TRUE(KnownFolderIcon::render(KnownFolder::home, 8, 1).save(image));

    std::optional<std::optional<QString>> cancelled;
    folderIconChoiceInto(FolderIcon::chooseImage(nullptr), &cancelled);
    ASSERT_TRUE(qv::test::waitUntil([] { return folderIconPanel() != nullptr; }));
    EXPECT_EQ(folderIconPanel()->windowTitle(), qv::L::string(u"explorer.folderIcon.chooseImageTitle"_qs));
    folderIconPanel()->reject();
    ASSERT_TRUE(qv::test::waitUntil([&] { return cancelled.has_value(); }));
    EXPECT_EQ(*cancelled, std::nullopt);

    std::optional<std::optional<QString>> chosen;
    folderIconChoiceInto(FolderIcon::chooseImage(nullptr), &chosen);
    ASSERT_TRUE(qv::test::waitUntil([] { return folderIconPanel() != nullptr; }));
    folderIconPanel()->setDirectory(dir.path());
    folderIconPanel()->selectFile(image);
    static_cast<QDialog*>(folderIconPanel())->accept();
    ASSERT_TRUE(qv::test::waitUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, image);

    auto window = std::make_unique<QWidget>();
    std::optional<std::optional<QString>> closed;
    folderIconChoiceInto(FolderIcon::chooseImage(window.get()), &closed);
    window.reset();
    ASSERT_TRUE(qv::test::waitUntil([&] { return closed.has_value(); }));
    EXPECT_EQ(*closed, std::nullopt);
}
