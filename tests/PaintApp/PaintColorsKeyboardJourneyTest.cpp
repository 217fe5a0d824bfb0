// The ribbon's colours used with the keyboard alone, as a screen reader's user uses them: Tab reaches the two wells,
// then the palette, each with a ring that shows where the keyboard is; the arrows walk the swatches, each announced
// as it takes the keyboard; Return or Space picks one for Color 1, Shift+Return for Color 2, and the wells say the new
// colour; Return on a well opens the colour editor for it. The wells and the palette took no keyboard at all before.
// The ribbon's split buttons alike: Tab reaches each button, then its arrow.
#include <QImage>

#include "Common/Journey.h"
#include "Common/JourneyFocus.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::paintapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::FocusedObjects;
using qv::test::LocaleJourneyCase;

class PaintColorsKeyboardJourney : public ::testing::TestWithParam<LocaleJourneyCase> {};

// How many Tab presses may pass before the colours: every control of the ribbon before them, and more.
constexpr int kTabLimit = 80;

/// A small white picture for the program to open.
bool saveWhitePicture(const QString& path)
{
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white.save(path);
}

/// The journey in the case's languages, with a small white picture in its home for the program to open; empty when
/// either could not be made.
QString whitePictureInLanguage(qv::test::Journey& journey, const LocaleJourneyCase& c)
{
    c.apply(journey);
    const QString picture = journey.home() + QStringLiteral("/branco.png");
    if (!c.storeSuiteLanguage(journey, QVCTL_PATH) || !saveWhitePicture(picture))
        return {};
    return picture;
}

/// The program's window once it is active; null after the journey's bound.
Accessible keyboardJourneyWindow(qv::test::Journey& journey)
{
    return journey.waitFor(journey.application(),
                           [](const Accessible& a) { return a.role() == u"frame" && a.has(AccessibleState::active); });
}

TEST_P(PaintColorsKeyboardJourney, theWellsAndSwatchesAreReachedPickedAndAnnouncedByKeys)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = whitePictureInLanguage(journey, c);
    ASSERT_FALSE(picture.isEmpty());
    FocusedObjects focused(journey);
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = keyboardJourneyWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const QString color1Name = text("paint.ribbon.color1");
    const QString color2Name = text("paint.ribbon.color2");
    const Accessible color1 = journey.waitFor(window, QStringLiteral("push button"), color1Name);
    const Accessible color2 = journey.waitFor(window, QStringLiteral("push button"), color2Name);
    ASSERT_FALSE(color1.isNull() || color2.isNull()) << journey.describe();
    EXPECT_TRUE(color1.has(AccessibleState::focusable) && color2.has(AccessibleState::focusable));
    const QRect wellPlace = color2.extents();
    const QList<quint32> unfocused = journey.display().pixels(wellPlace);

    // Tab, from wherever the window starts, through the ribbon: Color 1, then Color 2 next.
    QList<Accessible> passed;
    const Accessible first = focused.stepUntil(
        QStringLiteral("Tab"), [&](const Accessible& a) { return a.name() == color1Name; }, kTabLimit, &passed);
    ASSERT_FALSE(first.isNull()) << "passed " << passed.size() << " objects\n" << journey.describe();
    EXPECT_EQ(first, color1);
    const Accessible second = focused.stepUntil(
        QStringLiteral("Tab"), [](const Accessible&) { return true; }, 1);
    ASSERT_EQ(second, color2) << second.name().toStdString() << "\n" << journey.describe();
    // The ring shows on the well that has the keyboard.
    EXPECT_TRUE(journey.waitFor([&] { return journey.display().pixels(wellPlace) != unfocused; }))
        << "Color 2 looks as it did without the keyboard";

    // On to the palette, past the screen colour picker under the wells: its first swatch takes the keyboard.
    const QString swatchPattern = text("paint.ribbon.swatch");
    const auto swatchName = [&](int number) { return swatchPattern.arg(number); };
    const Accessible swatch1 = focused.stepUntil(
        QStringLiteral("Tab"), [&](const Accessible& a) { return a.name() == swatchName(1); }, 2);
    ASSERT_FALSE(swatch1.isNull()) << journey.describe();
    EXPECT_EQ(swatch1.role(), QStringLiteral("push button"));

    // Each arrow is announced as the swatch it reaches; the edges hold.
    struct Step {
        const char* key;
        int reaches;
    };
    for (const Step& step :
         {Step{"Right", 2}, Step{"Right", 3}, Step{"Down", 13}, Step{"Left", 12}, Step{"Up", 2}, Step{"Down", 12}}) {
        const Accessible reached = focused.stepUntil(
            QString::fromLatin1(step.key), [](const Accessible&) { return true; }, 1);
        ASSERT_EQ(reached.name(), swatchName(step.reaches)) << step.key << "\n" << journey.describe();
    }

    // Picked by the keys: the well that takes the colour says it.
    struct Pick {
        const char* move;
        const char* key;
        const Accessible* well;
    };
    for (const Pick& pick :
         {Pick{"Right", "Return", &color1}, Pick{"Right", "shift+Return", &color2}, Pick{"Left", "space", &color1}}) {
        const Accessible swatch = focused.stepUntil(
            QString::fromLatin1(pick.move), [](const Accessible&) { return true; }, 1);
        ASSERT_FALSE(swatch.isNull()) << journey.describe();
        const QString colour = swatch.description();
        ASSERT_FALSE(colour.isEmpty()) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QString::fromLatin1(pick.key)));
        EXPECT_TRUE(journey.waitFor([&] { return pick.well->description() == colour; }))
            << pick.key << ": want \"" << colour.toStdString() << "\", the well says \""
            << pick.well->description().toStdString() << "\"";
        // The keyboard stays on the swatch.
        EXPECT_TRUE(swatch.has(AccessibleState::focused)) << pick.key;
    }

    // Back to Color 2, and Return there: the colour editor opens for it.
    const Accessible back = focused.stepUntil(
        QStringLiteral("shift+Tab"), [&](const Accessible& a) { return a.name() == color2Name; }, 2);
    ASSERT_EQ(back, color2) << journey.describe();
    EXPECT_FALSE(color2.has(AccessibleState::selected));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    // A window of its own ("Edit colors" also names the ribbon's button), active so that it takes the keys.
    Accessible editor;
    ASSERT_TRUE(journey.waitFor([&] {
        for (const Accessible& shown : journey.application().children())
            if (shown.name() == text("paint.colorEditor.title") && shown.has(AccessibleState::active))
                editor = shown;
        return !editor.isNull();
    })) << journey.describe();
    ASSERT_FALSE(editor.isNull()) << journey.describe();
    EXPECT_TRUE(color2.has(AccessibleState::selected));
    EXPECT_FALSE(color1.has(AccessibleState::selected));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey.waitFor([&] { return !editor.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The whole window walked by Tab alone comes round to where it began; every stop is named in the suite's language,
// and every button of the ribbon shows that it has the keyboard: it looks otherwise once the keyboard left it. The
// ribbon's buttons showed nothing before.
TEST_P(PaintColorsKeyboardJourney, tabWalksTheWindowRoundEveryStopNamedAndTheButtonsShowingTheKeyboard)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = whitePictureInLanguage(journey, c);
    ASSERT_FALSE(picture.isEmpty());
    FocusedObjects focused(journey);
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = keyboardJourneyWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    // The pointer off the window, so that no hover border stands for a focus ring.
    const QRect frame = window.extents();
    journey.display().moveTo(QPoint(frame.right() + 40, frame.bottom() + 40));

    const FocusedObjects::Round round = focused.walkRound(
        kTabLimit, [](const Accessible& a) { return a.role() == u"push button" || a.role() == u"check box"; });
    ASSERT_TRUE(round.problem.isEmpty()) << round.problem.toStdString() << "\n" << journey.describe();
    const QList<Accessible>& stops = round.stops;
    ASSERT_GT(stops.size(), 1);
    QStringList names;
    for (const Accessible& stop : std::as_const(stops)) {
        EXPECT_FALSE(stop.name().trimmed().isEmpty()) << stop.role().toStdString() << " has no name";
        names.append(stop.name());
    }
    const QString other = c.isPortuguese() ? QStringLiteral("en") : QStringLiteral("pt-BR");
    EXPECT_EQ(qv::test::leftInLanguage(names, other, c.suiteLanguage()), QStringList())
        << names.join(u'\n').toStdString();
    for (const char* key : {"paint.ribbon.color1", "paint.ribbon.color2", "paint.ribbon.editColors"})
        EXPECT_TRUE(names.contains(L::string(QString::fromLatin1(key), c.suiteLanguage()))) << key;
    EXPECT_EQ(round.unmarked, QStringList()) << "these showed nothing while they had the keyboard";
    EXPECT_TRUE(journey.isRunning());
}

// Tab reaches each split button of the ribbon, then its arrow, named as the button's options; Shift+Tab goes back
// from the arrow to its button. The arrow came before its button before.
TEST_P(PaintColorsKeyboardJourney, tabReachesEachSplitButtonThenItsArrow)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = whitePictureInLanguage(journey, c);
    ASSERT_FALSE(picture.isEmpty());
    FocusedObjects focused(journey);
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const Accessible window = keyboardJourneyWindow(journey);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    // The picture in: while it is read the ribbon's commands are off, and Tab passes them by.
    const QString size = L::string(QStringLiteral("paint.status.size"), c.suiteLanguage())
                             .arg(L::locale().toString(40), L::locale().toString(30));
    ASSERT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size; }).isNull())
        << journey.describe();

    const FocusedObjects::Round round = focused.walkRound(kTabLimit, [](const Accessible&) { return false; });
    ASSERT_TRUE(round.problem.isEmpty()) << round.problem.toStdString() << "\n" << journey.describe();
    const QList<Accessible>& stops = round.stops;
    // An arrow is named "<button> options" in the suite's language.
    const QString pattern = L::string(QStringLiteral("paint.ribbon.menuOf"), c.suiteLanguage());
    const qsizetype hole = pattern.indexOf(QStringLiteral("%1"));
    ASSERT_GE(hole, 0);
    const QString head = pattern.left(hole);
    const QString tail = pattern.mid(hole + 2);
    const auto buttonOf = [&](const QString& name) -> QString {
        if (name.size() <= head.size() + tail.size() || !name.startsWith(head) || !name.endsWith(tail))
            return {};
        return name.mid(head.size(), name.size() - head.size() - tail.size());
    };
    QStringList names;
    for (const Accessible& stop : stops)
        names.append(stop.name());
    qsizetype firstArrow = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QString button = buttonOf(stops[i].name());
        if (button.isEmpty())
            continue;
        EXPECT_EQ(stops[i].role(), QStringLiteral("push button")) << stops[i].name().toStdString();
        // A button that is off (Paste with nothing to paste) is no stop: its arrow follows the stop before.
        if (!names.contains(button))
            continue;
        if (firstArrow < 0)
            firstArrow = i;
        EXPECT_EQ(stops[(i + stops.size() - 1) % stops.size()].name().toStdString(), button.toStdString())
            << "the arrow " << stops[i].name().toStdString() << " does not follow its button:\n"
            << names.join(u'\n').toStdString();
    }
    ASSERT_GE(firstArrow, 0) << "Tab reached no arrow after its button:\n" << names.join(u'\n').toStdString();

    // From an arrow, Shift+Tab goes back to its button.
    const Accessible arrow = stops[firstArrow];
    const Accessible button = stops[(firstArrow + stops.size() - 1) % stops.size()];
    ASSERT_EQ(focused.stepUntil(
                  QStringLiteral("Tab"), [&](const Accessible& a) { return a == arrow; }, int(stops.size())),
              arrow)
        << journey.describe();
    EXPECT_EQ(focused.stepUntil(
                  QStringLiteral("shift+Tab"), [](const Accessible&) { return true; }, 1),
              button)
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The keyboard starts on the picture, so that keys act on it before any click; it started on the ribbon's first
// button, where a Space collapsed the ribbon.
TEST_P(PaintColorsKeyboardJourney, theKeyboardStartsOnThePicture)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString picture = whitePictureInLanguage(journey, c);
    ASSERT_FALSE(picture.isEmpty());
    FocusedObjects focused(journey);
    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {picture})) << journey.problem().toStdString();
    const QString canvas = L::string(QStringLiteral("paint.canvas.accessibility"), c.suiteLanguage())
                               .arg(QStringLiteral("40"), QStringLiteral("30"));
    const Accessible reached = focused.waitFor([&](const Accessible& a) { return a.name() == canvas; });
    EXPECT_FALSE(reached.isNull()) << "want \"" << canvas.toStdString() << "\" to have the keyboard\n"
                                   << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PaintColorsKeyboardJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::paintapp
