// The snap-assist panel off any display: cards, grids and titles per zone, the three fill steps, icons and the
// dismissal rules.
#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QPromise>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/WindowThumbnailGrid.h"
#include "Snap/SnapAssistPanel.h"
#include "SnapPrinters.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::snap {
namespace {

using windowkit::WindowHandle;
using windowkit::WindowInfo;

/// A provider whose captures finish when the test says so.
class HeldThumbnails final : public windowkit::ThumbnailImageProviding {
public:
    struct Request {
        WindowHandle window;
        QSizeF maxSize;
        std::shared_ptr<QPromise<QImage>> promise;
    };

    QFuture<QImage> thumbnail(const WindowHandle& window, const QSizeF& maxSize) override
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        m_requests.append({window, maxSize, promise});
        return promise->future();
    }
    QFuture<void> refreshShareableWindows() override { return QtFuture::makeReadyFuture(); }
    bool isAuthorized() const override { return true; }

    const QList<Request>& requests() const { return m_requests; }
    /// Finishes the capture of window `id` asked for `nth` (0: the first request for it).
    void finish(quint32 id, const QImage& image, int nth = 0)
    {
        for (Request& request : m_requests) {
            if (request.window.id != id || nth-- > 0)
                continue;
            request.promise->addResult(image);
            request.promise->finish();
            break;
        }
        settle();
    }
    /// Finishes every capture still open with no image, so that nothing arrives after the test.
    void finishAll()
    {
        for (Request& request : m_requests) {
            if (request.promise->future().isFinished())
                continue;
            request.promise->addResult(QImage());
            request.promise->finish();
        }
        settle();
    }

private:
    static void settle()
    {
        // The panel takes results on the main loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

public:
private:
    QList<Request> m_requests;
};

QImage solid(QColor color)
{
    QImage image(16, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

WindowInfo window(quint32 id, const QString& title, std::optional<QString> bundle = std::nullopt)
{
    WindowInfo info;
    info.handle = WindowHandle(id, qint32(4000 + id));
    info.title = title;
    info.appName = QStringLiteral("App");
    info.bundleID = std::move(bundle);
    return info;
}

QList<WindowInfo> candidates(int count)
{
    QList<WindowInfo> list;
    for (int i = 1; i <= count; ++i)
        list.append(window(quint32(i), QStringLiteral("Window %1").arg(i)));
    return list;
}

class SnapAssistPanelTest : public ::testing::Test {
protected:
    void TearDown() override { m_thumbnails.finishAll(); }

    // The offscreen platform says it cannot raise windows.
    test::LogCapture m_platformNotes;

    ui::WindowThumbnailGrid* grid(qsizetype zone) const
    {
        return m_panel->findChild<ui::WindowThumbnailGrid*>(QStringLiteral("snap.assist.grid.%1").arg(zone));
    }
    QLabel* title(qsizetype zone) const
    {
        return m_panel->findChild<QLabel*>(QStringLiteral("snap.assist.title.%1").arg(zone));
    }
    /// Which cells of a zone's grid show a thumbnail, by window number.
    QList<quint32> withImages(qsizetype zone) const
    {
        QList<quint32> ids;
        for (const ui::ThumbnailCell& cell : grid(zone)->cells())
            if (!cell.thumbnail.isNull())
                ids.append(*cell.handle.id);
        return ids;
    }
    QWidget* dimmer() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("snap.assist.dimmer"))
                return widget;
        return nullptr;
    }

    ManualSteadyClock m_clock;
    windowkit::ThumbnailCache m_cache{2, 30, 100, windowkit::ThumbnailCache::defaultMaxBytes};
    HeldThumbnails m_thumbnails;
    QList<std::pair<qsizetype, WindowHandle>> m_picks;
    QList<AssistInput> m_dismissals;
    std::unique_ptr<SnapAssistPanel> m_panel = [this] {
        auto panel = std::make_unique<SnapAssistPanel>(m_thumbnails, m_cache, nullptr, SnapAssistPanel::IconLookup{},
                                                       [this] { return m_clock.now(); });
        panel->setPickHandler([this](qsizetype zone, const WindowHandle& handle) { m_picks.append({zone, handle}); });
        panel->setDismissHandler([this](const AssistInput& input) { m_dismissals.append(input); });
        return panel;
    }();
    double now() const { return windowkit::ThumbnailCache::seconds(m_clock.now()); }
};

TEST_F(SnapAssistPanelTest, EachZoneGetsTheCandidatesThatFitWithItsGridCentredAndTitledAbove)
{
    // Top-left global zones: roomy, too low for two rows of cells plus the title, narrower than one cell's card.
    const QList<QRectF> zones{{0, 25, 560, 420}, {560, 25, 400, 150}, {560, 200, 150, 400}};
    m_panel->showAssist(zones, candidates(5));
    ASSERT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_panel->geometry(), QRect(0, 25, 960, 575)) << "the union of the zones";

    const qsizetype expected[] = {5, 1, 2};
    for (qsizetype i = 0; i < zones.size(); ++i) {
        SCOPED_TRACE(i);
        ui::WindowThumbnailGrid* g = grid(i);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->cells().size(), expected[i]);
        for (qsizetype c = 0; c < g->cells().size(); ++c)
            EXPECT_EQ(g->cells()[c].handle, WindowHandle(quint32(c + 1), qint32(4001 + c))) << "cell c is candidate c";
        const QRectF local = zones[i].translated(0, -25);
        EXPECT_NEAR(QRectF(g->geometry()).center().x(), local.center().x(), 0.5);
        EXPECT_NEAR(QRectF(g->geometry()).center().y(), local.center().y(), 0.5);
        EXPECT_TRUE(g->actions().isEmpty()) << "no hover buttons that would do nothing";
        QLabel* label = title(i);
        ASSERT_TRUE(label);
        // As wide as the card less its inset, or the grid where that is wider, centred over the grid.
        EXPECT_EQ(label->width(), std::max(g->width(), int(local.width() - SnapAssistPanel::cardInset)));
        EXPECT_NEAR(QRectF(label->geometry()).center().x(), QRectF(g->geometry()).center().x(), 1);
        EXPECT_TRUE(label->wordWrap()) << "a card narrower than the title wraps it";
        EXPECT_EQ(label->geometry().bottom() + 1, g->y() - 6);
        EXPECT_FALSE(label->text().isEmpty());
        EXPECT_NE(label->text(), QStringLiteral("snap.assist.title"));
    }
    EXPECT_EQ(grid(1)->geometry().size(), QSize(168, 126)) << "one cell, overflowing its card";
    EXPECT_EQ(grid(2)->geometry().width(), 168) << "one column, wider than its card";
}

TEST_F(SnapAssistPanelTest, WithoutCandidatesEveryZoneHasAnEmptyTitledGridAndNothingIsCaptured)
{
    m_panel->showAssist({{0, 25, 400, 300}, {400, 25, 400, 300}}, {});
    for (qsizetype i = 0; i < 2; ++i) {
        ASSERT_TRUE(grid(i));
        EXPECT_TRUE(grid(i)->cells().isEmpty());
        ASSERT_TRUE(title(i));
        EXPECT_EQ(QRectF(grid(i)->geometry()).center().x(), 200 + 400 * i) << "an empty grid still centred";
    }
    EXPECT_TRUE(m_thumbnails.requests().isEmpty());
}

TEST_F(SnapAssistPanelTest, FreshCacheImagesShowAtOnceAndCapturesAllTogetherOnceTheLastReturns)
{
    const QImage cached = solid(Qt::red);
    m_cache.store(cached, WindowHandle(1, 4001), now());
    m_cache.store(solid(Qt::blue), WindowHandle(2, 4002), now() - 10);  // too old to be fresh
    m_panel->showAssist({{0, 25, 800, 575}}, candidates(3));

    EXPECT_EQ(withImages(0), QList<quint32>{1}) << "the hit, before any capture";
    ASSERT_EQ(m_thumbnails.requests().size(), 2);
    EXPECT_EQ(m_thumbnails.requests()[0].window.id, 2u);
    EXPECT_EQ(m_thumbnails.requests()[1].window.id, 3u);
    EXPECT_EQ(m_thumbnails.requests()[0].maxSize, QSizeF(168, 126)) << "captured at the cell's size";

    const QImage second = solid(Qt::green);
    m_thumbnails.finish(3, second);
    EXPECT_EQ(withImages(0), QList<quint32>{1}) << "nothing until every capture is back";
    EXPECT_EQ(m_cache.fresh(WindowHandle(3, 4003), now()), second) << "stored as it came";
    m_thumbnails.finish(2, QImage());
    EXPECT_EQ(withImages(0), (QList<quint32>{1, 3}));
    EXPECT_TRUE(m_cache.stale(WindowHandle(2, 4002), now()).isNull()) << "no image removes the old entry";
}

TEST_F(SnapAssistPanelTest, AReusedWindowNumberShowsNoImageOfItsFormerOwner)
{
    // Window 1 belonged to another process when its image was stored.
    m_cache.store(solid(Qt::red), WindowHandle(1, 9999), now());
    m_panel->showAssist({{0, 25, 800, 575}}, candidates(1));
    EXPECT_TRUE(withImages(0).isEmpty());
    ASSERT_EQ(m_thumbnails.requests().size(), 1) << "captured afresh";
    EXPECT_EQ(m_thumbnails.requests()[0].window, WindowHandle(1, 4001));
}

TEST_F(SnapAssistPanelTest, AnEndedLoadChangesNoCellButStillFillsTheCache)
{
    struct Case {
        const char* name;
        std::function<void(SnapAssistPanel&)> end;
        bool shownAfter;
    };
    const QList<WindowInfo> two = candidates(2);
    const Case cases[] = {
        {"hideAssist", [](SnapAssistPanel& panel) { panel.hideAssist(); }, false},
        {"a second showAssist",
         [&](SnapAssistPanel& panel) {
             panel.showAssist({{0, 25, 800, 575}}, two);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_cache.clearAll();
        const qsizetype before = m_thumbnails.requests().size();
        m_panel->showAssist({{0, 25, 800, 575}}, two);
        c.end(*m_panel);
        EXPECT_EQ(m_panel->isVisible(), c.shownAfter);
        const QImage late = solid(Qt::yellow);
        const int nth = int(before / 2);
        m_thumbnails.finish(1, late, nth);
        m_thumbnails.finish(2, late, nth);
        EXPECT_TRUE(withImages(0).isEmpty());
        EXPECT_EQ(m_cache.fresh(WindowHandle(1, 4001), now()), late);
        EXPECT_TRUE(m_dismissals.isEmpty()) << "the panel's own hide never reports";
        m_panel->hideAssist();
    }
}

TEST_F(SnapAssistPanelTest, AnEmptyZoneListHidesThePanelAndItsDimmerWithoutReporting)
{
    m_panel->showAssist({{100, 125, 300, 300}}, candidates(1));
    ASSERT_TRUE(dimmer());
    EXPECT_TRUE(dimmer()->isVisible()) << "off X11 the display counts as compositing";
    EXPECT_EQ(dimmer()->geometry(), QGuiApplication::primaryScreen()->geometry());
    m_panel->showAssist({}, candidates(1));
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_FALSE(dimmer()->isVisible());
    EXPECT_TRUE(m_dismissals.isEmpty());
}

TEST_F(SnapAssistPanelTest, AClickOnACellPicksAndAClickOnTheCardOutsideTheCellsDismisses)
{
    m_panel->showAssist({{0, 25, 400, 575}, {400, 25, 400, 575}}, candidates(2));
    ui::WindowThumbnailGrid* second = grid(1);
    ASSERT_TRUE(second);
    const QRectF cell = *second->frameOfCell(1);
    QTest::mouseClick(second, Qt::LeftButton, {}, cell.center().toPoint());
    ASSERT_EQ(m_picks.size(), 1);
    EXPECT_EQ(m_picks[0].first, 1);
    EXPECT_EQ(m_picks[0].second, WindowHandle(2, 4002));
    EXPECT_TRUE(m_panel->isVisible()) << "a pick leaves the panel up";
    EXPECT_TRUE(m_dismissals.isEmpty());

    // The title is on the card but on no cell.
    QTest::mouseClick(title(0), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(m_dismissals, QList<AssistInput>{AssistInput::clickOutside()});
    EXPECT_FALSE(m_panel->isVisible());
    EXPECT_EQ(m_picks.size(), 1);
}

TEST_F(SnapAssistPanelTest, IconsComeFromTheLookupOncePerDesktopIdAndNeverWithoutOne)
{
    QStringList asked;
    QImage icon(128, 128, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::magenta);
    SnapAssistPanel panel(m_thumbnails, m_cache, nullptr, [&](qint32, const QString& id) {
        asked.append(id);
        return id == QStringLiteral("known.desktop") ? icon : QImage();
    });
    const QList<WindowInfo> windows{window(1, QStringLiteral("a"), QStringLiteral("known.desktop")),
                                    window(2, QStringLiteral("b"), QStringLiteral("known.desktop")),
                                    window(3, QStringLiteral("c"), QStringLiteral("missing.desktop")),
                                    window(4, QStringLiteral("d"))};
    panel.showAssist({{0, 25, 800, 575}}, windows);
    panel.showAssist({{0, 25, 800, 575}}, windows);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("known.desktop"), QStringLiteral("missing.desktop"),
                                  QStringLiteral("missing.desktop")}))
        << "a found icon is kept, a miss asked again";
    const auto* g = panel.findChild<ui::WindowThumbnailGrid*>(QStringLiteral("snap.assist.grid.0"));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->cells().size(), 4);
    EXPECT_EQ(g->cells()[1].appIcon, icon);
    EXPECT_TRUE(g->cells()[2].appIcon.isNull());
    EXPECT_TRUE(g->cells()[3].appIcon.isNull());
}

// The assist, its dimmer, its grids and their titles are read by human names in the suite's language: the panel
// and the dimmer follow a change of language, and the grids and titles, made at every show, speak the language of
// that show. Object names stay the identifiers.
TEST_F(SnapAssistPanelTest, EveryPartIsNamedInTheSuitesLanguage)
{
    const auto restore = qScopeGuard([] { L::setPreferredLanguage(std::nullopt); });
    const QList<QRectF> zones{{0, 25, 480, 575}, {480, 25, 480, 575}};
    for (const char* tag : {"pt-BR", "en"}) {
        const QString language = QString::fromLatin1(tag);
        SCOPED_TRACE(tag);
        L::setPreferredLanguage(language);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_panel.get(), &change);
        m_panel->showAssist(zones, candidates(2));
        ASSERT_TRUE(dimmer());
        QCoreApplication::sendEvent(dimmer(), &change);
        const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), language); };
        EXPECT_NE(text("snap.assist"), QStringLiteral("snap.assist"));
        EXPECT_EQ(m_panel->accessibleName(), text("snap.assist"));
        EXPECT_EQ(m_panel->objectName(), QStringLiteral("snap.assist"));
        EXPECT_EQ(dimmer()->accessibleName(), text("snap.assist.dimmer"));
        for (qsizetype i = 0; i < zones.size(); ++i) {
            ASSERT_TRUE(grid(i));
            EXPECT_EQ(grid(i)->accessibleName(), text("snap.assist.grid").arg(i + 1).arg(zones.size()));
            EXPECT_EQ(title(i)->accessibleName(), text("snap.assist.title"));
        }
        // No part is read by an identifier.
        for (const QWidget* part : m_panel->findChildren<QWidget*>())
            EXPECT_FALSE(part->accessibleName().startsWith(QStringLiteral("snap.")))
                << part->objectName().toStdString();
        m_panel->hideAssist();
    }
}

}  // namespace
}  // namespace qv::snap
