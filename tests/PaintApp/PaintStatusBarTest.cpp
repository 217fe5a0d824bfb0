#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "PaintApp/PaintStatusBar.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/RerurToolTip.h"

using qv::paint::PixelPoint;
using qv::paint::PixelRect;
using qv::paint::ZoomLevel;
using qv::paintapp::PaintStatusBar;

namespace {

class PaintStatusBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        qv::L::setPreferredLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        bar = std::make_unique<PaintStatusBar>();
    }
    void TearDown() override
    {
        bar.reset();
        qv::L::setPreferredLanguage(std::nullopt);
        QLocale::setDefault(QLocale::system());
    }

    template <class T>
    T* child(const char* name) const
    {
        return bar->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    QLineEdit* field() const { return child<QLineEdit>("paint.status.zoomField"); }
    QSlider* slider() const { return child<QSlider>("paint.status.zoomSlider"); }
    /// The requests the bar sent while `action` ran.
    QList<int> requests(const std::function<void()>& action)
    {
        QList<int> seen;
        const auto c =
            QObject::connect(bar.get(), &PaintStatusBar::zoomRequested, [&](ZoomLevel z) { seen.append(z.permille); });
        action();
        QObject::disconnect(c);
        return seen;
    }
    void type(const QString& typed)
    {
        field()->setText(typed);
        QTest::keyClick(field(), Qt::Key_Return);
    }

    std::unique_ptr<PaintStatusBar> bar;
};

// Every text comes from the stored values, and a language change formats them again in the new language and
// locale; the image size text waits for its owner.
TEST_F(PaintStatusBarTest, TextsFollowTheLanguage)
{
    bar->setCursorPixel(PixelPoint{3, 4});
    bar->setSelection(PixelRect{1, 1, 5, 6});
    bar->setImageSize(70, 50);
    bar->setZoom(ZoomLevel{125});
    struct Case {
        const char* language;
        QLocale locale;
        const char* zoom;
        const char* zoomIn;
        const char* sizeLabel;
    };
    const Case cases[] = {
        {"en", QLocale(QLocale::English, QLocale::UnitedStates), "12.5 %", "Zoom in", "Image size"},
        {"pt-BR", QLocale(QLocale::Portuguese, QLocale::Brazil), "12,5 %", "Ampliar", "Tamanho da imagem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        qv::L::setPreferredLanguage(QString::fromLatin1(c.language));
        QLocale::setDefault(c.locale);
        bar->applyLanguage();
        EXPECT_EQ(text("paint.status.position"), QStringLiteral("3, 4 px"));
        EXPECT_EQ(text("paint.status.selection"), QStringLiteral("5 × 6 px"));
        EXPECT_EQ(text("paint.status.size"), QStringLiteral("70 × 50 px"));
        EXPECT_EQ(field()->text(), QString::fromUtf8(c.zoom));
        auto* zoomIn = child<QToolButton>("paint.status.zoomIn");
        EXPECT_EQ(zoomIn->accessibleName(), QString::fromUtf8(c.zoomIn));
        EXPECT_EQ(qv::rerurToolTip(zoomIn), QString::fromUtf8(c.zoomIn));
        EXPECT_EQ(child<QLabel>("paint.status.size")->accessibleName(), QString::fromUtf8(c.sizeLabel));
    }
}

TEST_F(PaintStatusBarTest, EmptyPositionAndSelectionShowNothing)
{
    struct Case {
        const char* name;
        std::optional<PixelPoint> cursor;
        PixelRect selection;
        const char* position;
        const char* size;
    };
    const Case cases[] = {
        {"off the canvas", std::nullopt, PixelRect{0, 0, 4, 4}, "", "4 × 4 px"},
        {"no width", PixelPoint{0, 0}, PixelRect{2, 2, 0, 9}, "0, 0 px", ""},
        {"no height", PixelPoint{-1, 7}, PixelRect{2, 2, 9, 0}, "-1, 7 px", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setCursorPixel(c.cursor);
        bar->setSelection(c.selection);
        EXPECT_EQ(text("paint.status.position"), QString::fromUtf8(c.position));
        EXPECT_EQ(text("paint.status.selection"), QString::fromUtf8(c.size));
        // A screen reader reads the size, or nothing, as it shows.
        EXPECT_EQ(child<QLabel>("paint.status.selection")->accessibleDescription(), QString::fromUtf8(c.size));
    }
}

// A new bar shows no selection until one is set, also after a language change.
TEST_F(PaintStatusBarTest, NoSelectionBeforeTheFirst)
{
    bar->applyLanguage();
    EXPECT_EQ(text("paint.status.selection"), QString());
    EXPECT_EQ(field()->text(), QStringLiteral("100 %"));
}

// The buttons step through the presets and switch off at the ends; below the lowest preset zooming out still
// reaches it.
TEST_F(PaintStatusBarTest, ZoomButtonsStepAndStopAtTheEnds)
{
    struct Case {
        int permille;
        std::optional<int> out;
        std::optional<int> in;
    };
    const Case cases[] = {
        {1000, 500, 2000}, {16000, 8000, std::nullopt}, {125, std::nullopt, 250}, {100, 125, 125}, {3000, 2000, 4000},
    };
    auto* zoomOut = child<QToolButton>("paint.status.zoomOut");
    auto* zoomIn = child<QToolButton>("paint.status.zoomIn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permille);
        bar->setZoom(ZoomLevel{c.permille});
        EXPECT_EQ(zoomOut->isEnabled(), c.out.has_value());
        EXPECT_EQ(zoomIn->isEnabled(), c.in.has_value());
        EXPECT_EQ(requests([&] { zoomOut->click(); }), c.out ? QList<int>{*c.out} : QList<int>{});
        EXPECT_EQ(requests([&] { zoomIn->click(); }), c.in ? QList<int>{*c.in} : QList<int>{});
    }
    EXPECT_EQ(zoomOut->text(), QStringLiteral("\u2212"));
}

// Typed text is read in the locale and clamped; what does not read, or equals the current zoom, requests
// nothing. Either way the field then shows the zoom in force.
TEST_F(PaintStatusBarTest, TypedZoomRequestsOrReverts)
{
    struct Case {
        const char* typed;
        std::optional<int> request;
    };
    const Case cases[] = {
        {"250", 2500}, {" 250 % ", 2500}, {"250%", 2500}, {"5", 100}, {"99999", 16000}, {"12.5", 125},
        {"0", {}},     {"-40", {}},       {"abc", {}},    {"", {}},   {"100", {}},      {"100 %", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bar->setZoom(ZoomLevel::normal());
        const QList<int> seen = requests([&] { type(QString::fromUtf8(c.typed)); });
        EXPECT_EQ(seen, c.request ? QList<int>{*c.request} : QList<int>{});
        EXPECT_EQ(field()->text(), QStringLiteral("100 %"));
    }
    // An owner that answers at once has its zoom shown.
    QObject::connect(bar.get(), &PaintStatusBar::zoomRequested, bar.get(), &PaintStatusBar::setZoom);
    type(QStringLiteral("400"));
    EXPECT_EQ(field()->text(), QStringLiteral("400 %"));
    EXPECT_EQ(bar->zoom(), ZoomLevel{4000});
}

// While the user types, a zoom from elsewhere moves the slider and the buttons but leaves the text; Escape and
// leaving the field drop the typed text without a request.
TEST_F(PaintStatusBarTest, FieldKeepsWhatIsBeingTyped)
{
    bar->show();
    bar->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bar.get()));
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"escape", [&] { QTest::keyClick(field(), Qt::Key_Escape); }},
        {"focus leaves", [&] { child<QSlider>("paint.status.zoomSlider")->setFocus(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setZoom(ZoomLevel::normal());
        field()->setFocus();
        ASSERT_TRUE(field()->hasFocus());
        field()->selectAll();
        QTest::keyClicks(field(), QStringLiteral("33"));
        bar->setZoom(ZoomLevel{16000});
        EXPECT_EQ(field()->text(), QStringLiteral("33"));
        EXPECT_EQ(slider()->value(), slider()->maximum());
        EXPECT_FALSE(child<QToolButton>("paint.status.zoomIn")->isEnabled());
        EXPECT_TRUE(requests(c.end).isEmpty());
        EXPECT_EQ(field()->text(), QStringLiteral("1600 %"));
        EXPECT_FALSE(field()->hasFocus());
    }
}

// The slider snaps to a preset near it and otherwise asks for a whole percent; showing a zoom moves it without
// an echo.
TEST_F(PaintStatusBarTest, SliderSnapsAndNeverEchoes)
{
    const int steps = PaintStatusBar::sliderSteps;
    const auto at = [&](int permille) { return int(std::lround(ZoomLevel{permille}.sliderFraction() * steps)); };
    bar->setZoom(ZoomLevel{4000});
    EXPECT_EQ(slider()->value(), at(4000));
    struct Case {
        const char* name;
        int value;
        std::optional<int> request;
    };
    const Case cases[] = {
        {"just above 100 %", at(1000) + int(0.011 * steps), 1000},
        {"just below 100 %", at(1000) - int(0.011 * steps), 1000},
        {"right end", steps, 16000},
        {"left end", 0, 100},
        {"the zoom shown", at(4000), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setZoom(ZoomLevel{4000});
        EXPECT_EQ(requests([&] { slider()->setValue(c.value); }), c.request ? QList<int>{*c.request} : QList<int>{});
    }
    // Away from the presets the request is a whole percent.
    bar->setZoom(ZoomLevel{4000});
    const QList<int> between = requests([&] { slider()->setValue(at(1000) + int(0.05 * steps)); });
    ASSERT_EQ(between.size(), 1);
    EXPECT_EQ(between[0] % 10, 0);
    EXPECT_GT(between[0], 1000);
    EXPECT_LT(between[0], 2000);
    EXPECT_TRUE(requests([&] { bar->setZoom(ZoomLevel{250}); }).isEmpty());
}

// A screen reader reads the slider as the zoom the field shows, in the window's language, never the slider's
// position; a value set through it asks for that zoom, bounded to the zoom's range.
TEST_F(PaintStatusBarTest, SliderReadsAsTheZoomShown)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider());
    ASSERT_NE(accessible, nullptr);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 10.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1600.0);
    struct Case {
        const char* language;
        QLocale locale;
        int permille;
        double percent;
        const char* shown;
    };
    const Case cases[] = {
        {"en", QLocale(QLocale::English, QLocale::UnitedStates), 125, 12.5, "12.5 %"},
        {"en", QLocale(QLocale::English, QLocale::UnitedStates), 1500, 150, "150 %"},
        {"en", QLocale(QLocale::English, QLocale::UnitedStates), 16000, 1600, "1600 %"},
        {"pt-BR", QLocale(QLocale::Portuguese, QLocale::Brazil), 125, 12.5, "12,5 %"},
        {"pt-BR", QLocale(QLocale::Portuguese, QLocale::Brazil), 16000, 1600, "1600 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.permille));
        qv::L::setPreferredLanguage(QString::fromLatin1(c.language));
        QLocale::setDefault(c.locale);
        bar->applyLanguage();
        bar->setZoom(ZoomLevel{c.permille});
        EXPECT_EQ(field()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(value->currentValue().toDouble(), c.percent);
        EXPECT_EQ(accessible->text(QAccessible::Value), QString::fromUtf8(c.shown));
        EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromUtf8(c.shown));
        EXPECT_EQ(accessible->text(QAccessible::Name), qv::L::text("paint.status.zoomSlider"));
    }
    struct Set {
        QVariant value;
        QList<int> request;
    };
    const Set sets[] = {
        {200.0, {2000}},
        {1e12, {16000}},
        {-5.0, {100}},
        {std::numeric_limits<double>::quiet_NaN(), {}},
        {QStringLiteral("muito"), {}},
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.value.toString().toStdString());
        bar->setZoom(ZoomLevel{4000});
        EXPECT_EQ(requests([&] { value->setCurrentValue(set.value); }), set.request);
    }
}

TEST_F(PaintStatusBarTest, FitButtonAsksToFit)
{
    QSignalSpy fit(bar.get(), &PaintStatusBar::zoomFitRequested);
    EXPECT_TRUE(requests([&] { child<QToolButton>("paint.status.zoomFit")->click(); }).isEmpty());
    EXPECT_EQ(fit.size(), 1);
}

}  // namespace
