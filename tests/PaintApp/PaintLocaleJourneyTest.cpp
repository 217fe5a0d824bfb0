// The paint program in a session whose system locale speaks one language and the suite another: its status bar,
// its canvas and its alerts write numbers as the suite's language writes them, and the parts of its window are named
// in that language.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include "Common/Journey.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::paintapp {
namespace {

using qv::test::Accessible;
using qv::test::LocaleJourneyCase;

class PaintLocaleJourney : public ::testing::TestWithParam<LocaleJourneyCase> {};

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header claims `width` × `height`: enough for a reader to refuse it as too large.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray chunk("IHDR");
    for (const quint32 side : {width, height}) {
        char big[4];
        qToBigEndian(side, big);
        chunk.append(big, 4);
    }
    chunk.append("\x08\x06\x00\x00\x00", 5);
    char length[4];
    qToBigEndian(quint32(13), length);
    char crc[4];
    qToBigEndian(crc32(chunk), crc);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(length, 4) + chunk + QByteArray(crc, 4);
}

// A white picture of `size` saved in the journey's home as `name`: its path, empty when it could not be written.
QString whitePicture(qv::test::Journey& journey, const QString& name, QSize size)
{
    const QString path = journey.home() + u'/' + name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image.save(path) ? path : QString();
}

// The paint program started on `file`: its window once it is active, null when none came.
Accessible openInPaint(qv::test::Journey& journey, const QString& file)
{
    if (!journey.start(QV_PAINT_PATH, {file})) {
        ADD_FAILURE() << journey.problem().toStdString();
        return {};
    }
    return journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"frame" && a.has(qv::test::AccessibleState::active);
    });
}

// A user whose system speaks one language chose the other for the suite. An image of 1500 × 1200 pixels shows its
// size as "1.500 × 1.200 px" or "1,500 × 1,200 px", and a screen reader names its canvas with the same digits; an
// image too large to open is refused with its size written the same way.
TEST_P(PaintLocaleJourney, theStatusBarAndAnAlertWriteNumbersInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("foto.png"), QSize(1500, 1200));
    ASSERT_FALSE(photo.isEmpty());
    const QString huge = journey.home() + QStringLiteral("/grande.png");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngHeader(30000, 30000));
    }

    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const QString size = text("paint.status.size").arg(shown.toString(qint64(1500)), shown.toString(qint64(1200)));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size; }).isNull())
        << "want \"" << size.toStdString() << "\"\n"
        << journey.describe();
    // The canvas, as a screen reader names it.
    const QString canvas =
        text("paint.canvas.accessibility").arg(shown.toString(qint64(1500)), shown.toString(qint64(1200)));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.name() == canvas; }).isNull())
        << "want \"" << canvas.toStdString() << "\"\n"
        << journey.describe();
    QStringList foreign = qv::test::foreignlyFormatted(c, qv::test::shownTexts(window));
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();

    // The image too large, asked of the running program: refused in an alert with its size in the suite's digits.
    const qv::test::ProcessResult again = qv::test::runProgram(QV_PAINT_PATH, {huge}, journey.environment());
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    const QString side = shown.toString(qint64(30000));
    Accessible refusal;
    ASSERT_TRUE(journey.waitFor([&] {
        refusal = journey.application().find([&](const Accessible& a) {
            return a.has(qv::test::AccessibleState::showing)
                   && (a.text().contains(side + QStringLiteral(" × ") + side)
                       || a.name().contains(side + QStringLiteral(" × ") + side));
        });
        return !refusal.isNull();
    })) << "want \""
        << side.toStdString() << " × " << side.toStdString() << "\"\n"
        << journey.describe();
    foreign = qv::test::foreignlyFormatted(c, qv::test::shownTexts(journey.application()));
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(QStringLiteral(" | ")).toStdString();
    // The alert answered, the program is free to end.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_TRUE(journey.waitFor([&] { return !refusal.has(qv::test::AccessibleState::showing); }))
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The same user, with an image open, turns the suite to the other language (the system's): the window speaks it at
// once, its ribbon, status bar and menus, with the image's size written in the new language's digits and no text
// left in the language it was told to leave.
TEST_P(PaintLocaleJourney, theWindowFollowsALanguageChange)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const LocaleJourneyCase changed{c.system, c.isPortuguese() ? "en" : "pt-BR"};
    const QString before = c.suiteLanguage();
    const QString after = changed.suiteLanguage();

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(LocaleJourneyCase::announcesChanges(journey, QVCTL_PATH));
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("troca.png"), QSize(1500, 1200));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const auto size = [](const QString& language) {
        const QLocale locale = L::locale(language);
        return L::string(QStringLiteral("paint.status.size"), language)
            .arg(locale.toString(qint64(1500)), locale.toString(qint64(1200)));
    };
    ASSERT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size(before); }).isNull())
        << journey.describe();

    ASSERT_TRUE(changed.storeSuiteLanguage(journey, QVCTL_PATH));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size(after); }).isNull())
        << "want \"" << size(after).toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(qv::test::speaksOnly(journey, window, changed, before));
    EXPECT_TRUE(journey.isRunning());
}

/// The window's parts a screen reader names that have no name of the language's own: the regions, the quick access
/// bar and its buttons, each looked for by the name `language` gives it.
QStringList partsUnnamedIn(const Accessible& window, const QString& language)
{
    static const char* const keys[] = {"paint.window.content", "paint.window.top",        "paint.window.dropHighlight",
                                       "paint.canvas.area",    "paint.canvas.scrollView", "paint.canvas.visiblePart",
                                       "paint.quickAccess",    "paint.command.save",      "paint.command.undo",
                                       "paint.command.redo"};
    QStringList unnamed;
    for (const char* key : keys) {
        const QString name = L::string(QString::fromLatin1(key), language);
        if (window.find([&](const Accessible& a) { return a.name() == name; }).isNull())
            unnamed.append(QString::fromLatin1(key) + QStringLiteral(" \"") + name + u'"');
    }
    return unnamed;
}

// A screen reader walks the window: its regions (the content, the menus' row, the canvas area and its scrolled
// view), the quick access bar and its buttons are named in the suite's language, and in the other one once the
// user turns the suite to it.
TEST_P(PaintLocaleJourney, theWindowsPartsAreNamedInTheSuitesLanguageAndFollowAChange)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const LocaleJourneyCase changed{c.system, c.isPortuguese() ? "en" : "pt-BR"};

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(LocaleJourneyCase::announcesChanges(journey, QVCTL_PATH));
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("partes.png"), QSize(30, 20));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    for (const LocaleJourneyCase* now : {&c, &changed}) {
        if (now == &changed) {
            ASSERT_TRUE(changed.storeSuiteLanguage(journey, QVCTL_PATH));
        }
        QStringList unnamed;
        EXPECT_TRUE(journey.waitFor([&] {
            unnamed = partsUnnamedIn(window, now->suiteLanguage());
            return unnamed.isEmpty();
        })) << now->suite
            << ": want " << unnamed.join(QStringLiteral(", ")).toStdString() << "\n"
            << journey.describe();
    }
    EXPECT_TRUE(journey.isRunning());
}

/// The controls of the window a screen reader reaches that have no name: their roles and where they are.
QStringList controlsWithoutAName(const Accessible& window)
{
    static const QStringList controls{
        QStringLiteral("push button"),  QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("combo box"),     QStringLiteral("scroll bar"),
        QStringLiteral("slider"),       QStringLiteral("spin button"),   QStringLiteral("text"),
        QStringLiteral("list"),         QStringLiteral("tree"),          QStringLiteral("table"),
        QStringLiteral("page tab"),     QStringLiteral("menu item"),     QStringLiteral("check menu item")};
    QStringList unnamed;
    for (const Accessible& control : window.findAll([](const Accessible& a) {
             return a.has(qv::test::AccessibleState::showing) && a.name().trimmed().isEmpty()
                    && controls.contains(a.role());
         })) {
        const QRect at = control.extents();
        unnamed.append(QStringLiteral("%1 at %2,%3").arg(control.role()).arg(at.x()).arg(at.y()));
    }
    return unnamed;
}

// A picture larger than the window: a screen reader walking the window meets its two scroll bars and every other
// control named by what it is for, in the suite's language.
TEST_P(PaintLocaleJourney, everyControlAndBothScrollBarsAreNamedInTheSuitesLanguage)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QString language = c.suiteLanguage();

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("grande ção.png"), QSize(1500, 1200));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const auto scrollBar = [&](const char* key) {
        const QString name = L::string(QString::fromLatin1(key), language);
        return window.find([&](const Accessible& a) {
            return a.role() == u"scroll bar" && a.name() == name && a.has(qv::test::AccessibleState::showing);
        });
    };
    EXPECT_TRUE(journey.waitFor([&] {
        return !scrollBar("paint.canvas.horizontalScrollBar").isNull()
               && !scrollBar("paint.canvas.verticalScrollBar").isNull();
    })) << journey.describe();
    // Walked once, with the window built: every walk asks the bus of each object.
    const QStringList unnamed = controlsWithoutAName(window);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QStringLiteral(", ")).toStdString() << "\n" << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user asks for a size beyond what an image may hold: the alert that refuses it states the limits with the digits
// of the suite's language ("20.000" or "20,000").
TEST_P(PaintLocaleJourney, aSizeBeyondTheLimitsIsRefusedWithTheLimitsInTheSuitesDigits)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("pequena.png"), QSize(30, 20));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {text("paint.menu.image"), text("paint.menu.resizeImage")}))
        << journey.describe();
    const Accessible dialog = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"dialog" && a.has(qv::test::AccessibleState::active);
    });
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    const QList<Accessible> fields = dialog.findAll([](const Accessible& a) { return a.role() == u"text"; });
    ASSERT_EQ(fields.size(), 2) << journey.describe();
    for (const Accessible& field : fields) {
        journey.display().click(field.center());
        ASSERT_TRUE(journey.waitFor([&] { return field.has(qv::test::AccessibleState::focused); }))
            << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(journey.display().type(QStringLiteral("100000")));
    }
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const QString limits =
        text("paint.alert.sizeOutOfRangeMessage").arg(shown.toString(1), shown.toString(20000), shown.toString(100));
    const Accessible alert = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"alert message" && a.has(qv::test::AccessibleState::showing);
    });
    ASSERT_FALSE(alert.isNull()) << journey.describe();
    EXPECT_FALSE(alert.find([&](const Accessible& a) { return a.name() == limits || a.text() == limits; }).isNull())
        << "want \"" << limits.toStdString() << "\"\n"
        << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return alert.has(qv::test::AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_TRUE(journey.waitFor([&] { return !alert.has(qv::test::AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A screen reader's user reads the zoom slider: it says the zoom the field beside it shows, as the suite's language
// writes it ("12,5 %" or "12.5 %"), never the slider's position, after a zoom typed in the field and after one step
// with the zoom-in button.
TEST_P(PaintLocaleJourney, theZoomSliderReadsAsTheZoomTheFieldShows)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const QLocale shown = c.suiteLocale();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("zoom.png"), QSize(40, 30));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible slider = journey.waitFor(window, QStringLiteral("slider"), text("paint.status.zoomSlider"));
    ASSERT_FALSE(slider.isNull()) << journey.describe();
    const Accessible field = journey.waitFor(window, QStringLiteral("text"), text("paint.status.zoomLabel"));
    ASSERT_FALSE(field.isNull()) << journey.describe();

    const auto reads = [&](double percent) {
        QLocale plain = shown;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString written = plain.toString(percent, 'f', QLocale::FloatingPointShortest) + QStringLiteral(" %");
        return slider.value() == percent && slider.description() == written && field.text() == written;
    };
    const auto said = [&] {
        return "slider " + std::to_string(slider.value().value_or(-1)) + " \"" + slider.description().toStdString()
               + "\", field \"" + field.text().toStdString() + '"';
    };
    EXPECT_TRUE(journey.waitFor([&] { return reads(100); })) << said();

    journey.display().click(field.center());
    ASSERT_TRUE(journey.waitFor([&] { return field.has(qv::test::AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.display().type(shown.toString(12.5)));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_TRUE(journey.waitFor([&] { return reads(12.5); })) << said();

    const Accessible zoomIn = journey.waitFor(window, QStringLiteral("push button"), text("paint.status.zoomIn"));
    ASSERT_FALSE(zoomIn.isNull()) << journey.describe();
    journey.display().click(zoomIn.center());
    EXPECT_TRUE(journey.waitFor([&] { return reads(25); })) << said();
    EXPECT_TRUE(journey.isRunning());
}

// A screen reader's user picks a colour: the palette's swatches and the two colour wells are told apart by their
// names, each says its colour ("Red 255, green 0, blue 0") as the description the reader speaks, and the first well
// says the colour of the swatch pressed once it takes it.
TEST_P(PaintLocaleJourney, theColoursAreToldApartAndSaidAsTheirColour)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const LocaleJourneyCase& c = GetParam();
    const auto text = [&](const char* key) { return L::string(QString::fromLatin1(key), c.suiteLanguage()); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    c.apply(journey);
    ASSERT_TRUE(c.storeSuiteLanguage(journey, QVCTL_PATH));
    const QString photo = whitePicture(journey, QStringLiteral("cores.png"), QSize(40, 30));
    ASSERT_FALSE(photo.isEmpty());
    const Accessible window = openInPaint(journey, photo);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible colours = journey.waitFor(window, QStringLiteral("filler"), text("paint.ribbon.group.colors"));
    ASSERT_FALSE(colours.isNull()) << journey.describe();

    QStringList names;
    for (const Accessible& button : colours.findAll([](const Accessible& a) { return a.role() == u"push button"; }))
        names.append(button.name());
    const QStringList distinct(QSet<QString>(names.begin(), names.end()).values());
    EXPECT_EQ(names.size(), distinct.size()) << names.join(QStringLiteral(" | ")).toStdString();

    // The colour's text with any channel values: the places are marked by a word before the text is escaped.
    QString pattern = text("paint.ribbon.colorValue");
    for (const char* place : {"%1", "%2", "%3"})
        pattern.replace(QString::fromLatin1(place), QStringLiteral("CHANNEL"));
    pattern = QRegularExpression::escape(pattern).replace(QStringLiteral("CHANNEL"), QStringLiteral("\\d{1,3}"));
    const QRegularExpression colour(QStringLiteral("^") + pattern + QStringLiteral("$"));
    const Accessible swatch = colours.find(QStringLiteral("push button"), text("paint.ribbon.swatch").arg(3));
    const Accessible well = colours.find(QStringLiteral("push button"), text("paint.ribbon.color1"));
    ASSERT_FALSE(swatch.isNull() || well.isNull()) << colours.describe().toStdString();
    EXPECT_TRUE(colour.match(swatch.description()).hasMatch()) << swatch.description().toStdString();
    EXPECT_TRUE(colour.match(well.description()).hasMatch()) << well.description().toStdString();
    ASSERT_NE(swatch.description(), well.description());

    journey.display().click(swatch.center());
    EXPECT_TRUE(journey.waitFor([&] { return well.description() == swatch.description(); }))
        << "want \"" << swatch.description().toStdString() << "\", the well says \"" << well.description().toStdString()
        << '"';
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, PaintLocaleJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace
}  // namespace qv::paintapp
