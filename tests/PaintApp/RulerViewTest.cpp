#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintScrollView.h"
#include "PaintApp/RulerView.h"
#include "PaintText/QtTextRenderer.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleUI/SystemPalette.h"

using namespace qv::paint;
using qv::paintapp::CanvasView;
using qv::paintapp::PaintDocument;
using qv::paintapp::PaintScrollView;
using qv::paintapp::RulerView;

namespace {

enum class Tick { minor, mid, major };

/// Records the areas a widget was asked to paint.
class PaintLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;
};

/// A large canvas in a scroll view with both rulers, at the process's scale factor (the suite also runs at 2).
class RulerViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        doc = std::make_unique<PaintDocument>(Canvas(1200, 1200, RGBA::white), 50, renderer);
        view = std::make_unique<PaintScrollView>();
        view->resize(480, 420);
        horizontal = new RulerView(Qt::Horizontal);
        vertical = new RulerView(Qt::Vertical);
        view->setRulers(horizontal, vertical);
        view->setRulersVisible(true);
        canvas = new CanvasView(doc.get());
        canvas->adoptBackingScale(canvas->devicePixelRatioF());
        view->setWidget(canvas);
        horizontal->setClientView(canvas);
        vertical->setClientView(canvas);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        QLocale::setDefault(QLocale::system());
    }

    double b() const { return horizontal->devicePixelRatioF(); }
    /// Zoom for a number of points per canvas pixel on this display.
    void showPointsPerPixel(double points)
    {
        canvas->setZoom(ZoomLevel{int(std::lround(points * 1000 * b()))});
        QCoreApplication::processEvents();
    }
    QImage image(RulerView* ruler) const { return ruler->grab().toImage(); }
    static bool isInk(const QImage& image, int x, int y)
    {
        const QColor background = qv::ui::SystemPalette::color(qv::ui::SystemColor::controlBackground);
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                   + std::abs(c.blue() - background.blue())
               > 60;
    }
    /// The ticks of the horizontal ruler by their first device column: classed by how far they reach up from
    /// the edge line, each checked to cover whole device pixels.
    std::map<int, Tick> ticks(const QImage& image) const
    {
        const double scale = b();
        const int bottom = int(std::lround(17 * scale)) - 1;
        const auto run = [&](int x) {
            int n = 0;
            while (bottom - n >= 0 && isInk(image, x, bottom - n))
                ++n;
            return n / scale;
        };
        std::map<int, Tick> out;
        for (int x = 0; x < image.width(); ++x) {
            const double r = run(x);
            if (r < 2.5 || (x > 0 && run(x - 1) >= 2.5))
                continue;
            int width = 1;
            while (x + width < image.width() && run(x + width) >= 2.5)
                ++width;
            EXPECT_EQ(width, int(std::lround(scale))) << "tick at device column " << x;
            out[x] = r >= 9.5 ? Tick::major : r >= 5.5 ? Tick::mid : Tick::minor;
        }
        return out;
    }

    qv::painttext::QtTextRenderer renderer;
    std::unique_ptr<PaintDocument> doc;
    std::unique_ptr<PaintScrollView> view;
    RulerView* horizontal = nullptr;
    RulerView* vertical = nullptr;
    CanvasView* canvas = nullptr;
};

// Tick spacing follows the points per pixel and the unit: each tick is where its pixel's edge falls, rounded
// down to a device pixel, and of the height its rank gives.
TEST_F(RulerViewTest, TicksFollowZoomAndUnit)
{
    struct Case {
        const char* name;
        double pointsPerPixel;
        LengthUnit unit;
        /// Pixels between minor ticks.
        double minor;
        /// Minor steps to a mid tick (0: none) and to a numbered one.
        int mid;
        int major;
    };
    const Case cases[] = {
        {"pixels at half a point", 0.5, LengthUnit::pixels, 10, 5, 10},
        {"pixels at an eighth of a point", 0.125, LengthUnit::pixels, 100, 0, 5},
        {"pixels at eight points", 8, LengthUnit::pixels, 1, 5, 10},
        {"inches at one point", 1, LengthUnit::inches, 9.6, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showPointsPerPixel(c.pointsPerPixel);
        horizontal->setUnit(c.unit);
        const QImage shot = image(horizontal);
        const std::map<int, Tick> seen = ticks(shot);
        // Numbers near the right end may be cut off; the ticks up to there must all be right.
        const int limit = shot.width() - int(40 * b());
        std::map<int, Tick> expected;
        for (int k = 0;; ++k) {
            const qint64 pixel = std::lround(k * c.minor);
            const int column = int(std::lround(horizontal->position(pixel) * b()));
            if (column >= limit)
                break;
            expected[column] = k % c.major == 0 ? Tick::major : c.mid != 0 && k % c.mid == 0 ? Tick::mid : Tick::minor;
        }
        std::map<int, Tick> seenBefore;
        for (const auto& [column, tick] : seen)
            if (column < limit)
                seenBefore[column] = tick;
        EXPECT_EQ(seenBefore, expected);
    }
}

// Numbers in inches take the locale's decimal separator; pixel numbers, thousands included, look the same
// everywhere.
TEST_F(RulerViewTest, NumbersFollowTheLocale)
{
    struct Case {
        LengthUnit unit;
        double pointsPerPixel;
        bool differs;
    };
    const Case cases[] = {
        {LengthUnit::inches, 8, true}, {LengthUnit::pixels, 8, false}, {LengthUnit::pixels, 0.125, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << qv::rawString(c.unit).toStdString() << " at " << c.pointsPerPixel);
        showPointsPerPixel(c.pointsPerPixel);
        horizontal->setUnit(c.unit);
        // The window speaks the suite's language, whatever the system's.
        qv::L::setPreferredLanguage(QStringLiteral("en"));
        const QImage point = image(horizontal);
        qv::L::setPreferredLanguage(QStringLiteral("pt-BR"));
        const QImage comma = image(horizontal);
        EXPECT_EQ(point != comma, c.differs);
    }
    qv::L::setPreferredLanguage(std::nullopt);
}

// The vertical ruler's numbers read from bottom to top and end 2 points after their tick: the label matches the
// text turned a quarter anticlockwise there, not clockwise.
TEST_F(RulerViewTest, VerticalNumbersReadUpwards)
{
    showPointsPerPixel(1);
    const QImage down = image(vertical);
    const double scale = b();
    QFont font;
    font.setPixelSize(9);
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("100");
    const double u = vertical->position(100) + 2;
    const double width = metrics.horizontalAdvance(text);
    const auto reference = [&](bool upwards) {
        QImage out(down.size(), QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(scale);
        out.fill(qv::ui::SystemPalette::color(qv::ui::SystemColor::controlBackground));
        QPainter painter(&out);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        painter.setPen(qv::ui::SystemPalette::color(qv::ui::SystemColor::secondaryLabel));
        if (upwards) {
            painter.translate(1, u + std::ceil(width));
            painter.rotate(-90);
        } else {
            painter.translate(1 + metrics.height(), u + std::ceil(width) - width);
            painter.rotate(90);
        }
        painter.drawText(QPointF(0, metrics.ascent()), text);
        return out;
    };
    // Left of the ticks, around the label.
    const QRect area(0, int((u - 2) * scale), int(10 * scale), int((width + 4) * scale));
    const auto mismatch = [&](const QImage& other) {
        int differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += isInk(down, x, y) != isInk(other, x, y) ? 1 : 0;
        return differing;
    };
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += isInk(down, x, y) ? 1 : 0;
    ASSERT_GT(ink, 0);
    EXPECT_LT(mismatch(reference(true)), ink / 4);
    EXPECT_GT(mismatch(reference(false)), ink / 2);
}

// Moving the pointer repaints only the marker strips: the old and the new one; the marker is drawn.
TEST_F(RulerViewTest, PointerMovesRepaintOnlyMarkerStrips)
{
    showPointsPerPixel(4);
    for (RulerView* ruler : {horizontal, vertical}) {
        SCOPED_TRACE(ruler->objectName().toStdString());
        ruler->setCursorPixel(10);
        QCoreApplication::processEvents();
        PaintLog log;
        ruler->installEventFilter(&log);
        ruler->setCursorPixel(23);
        QCoreApplication::processEvents();
        ruler->removeEventFilter(&log);
        const QRegion strips =
            QRegion(ruler->markerStrip(10).toAlignedRect()) + QRegion(ruler->markerStrip(23).toAlignedRect());
        EXPECT_FALSE(log.painted.isEmpty());
        EXPECT_TRUE((log.painted - strips).isEmpty());
        // The marker crosses the ruler where no tick or number reaches: the far edge's first device row.
        const QImage shot = image(ruler);
        const int marker = int(std::lround(ruler->position(23) * b()));
        const bool across = ruler == horizontal;
        EXPECT_TRUE(isInk(shot, across ? marker : 0, across ? 0 : marker));
        EXPECT_FALSE(isInk(shot, across ? int(std::lround(ruler->position(10) * b())) : 0,
                           across ? 0 : int(std::lround(ruler->position(10) * b()))));
        ruler->forgetPointerMarker();
        EXPECT_FALSE(ruler->cursorPixel().has_value());
    }
}

// The unit menu lists the units, checks the ruler's own, and reports every pick, the checked one too, without
// changing the ruler.
TEST_F(RulerViewTest, UnitMenuReportsEveryPick)
{
    qv::L::setPreferredLanguage(QStringLiteral("en"));
    horizontal->setUnit(LengthUnit::inches);
    struct Case {
        LengthUnit pick;
    };
    const Case cases[] = {{LengthUnit::inches}, {LengthUnit::centimeters}, {LengthUnit::pixels}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::rawString(c.pick).toStdString());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 5), horizontal->mapToGlobal(QPoint(30, 5)));
        QApplication::sendEvent(horizontal, &event);
        auto* menu = horizontal->findChild<QMenu*>(QStringLiteral("paint.ruler.unitMenu"));
        ASSERT_NE(menu, nullptr);
        QStringList titles;
        QStringList checked;
        for (QAction* a : menu->actions()) {
            titles.append(a->text());
            if (a->isChecked())
                checked.append(a->text());
        }
        EXPECT_EQ(titles, (QStringList{"Pixels", "Inches", "Centimeters"}));
        EXPECT_EQ(checked, QStringList{"Inches"});
        QList<LengthUnit> reported;
        const auto connection =
            QObject::connect(horizontal, &RulerView::unitRequested, [&](LengthUnit u) { reported.append(u); });
        menu->findChild<QAction*>(QStringLiteral("paint.ruler.unit.") + qv::rawString(c.pick))->trigger();
        QObject::disconnect(connection);
        EXPECT_EQ(reported, QList<LengthUnit>{c.pick});
        EXPECT_EQ(horizontal->unit(), LengthUnit::inches);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    qv::L::setPreferredLanguage(std::nullopt);
}

// A ruler without the canvas as client measures nothing.
TEST_F(RulerViewTest, WithoutTheCanvasOnlyBackground)
{
    horizontal->setClientView(view->viewport());
    EXPECT_EQ(horizontal->position(100), 0);
    EXPECT_TRUE(ticks(image(horizontal)).empty());
}

}  // namespace
