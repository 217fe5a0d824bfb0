// The paint program's alert for an image it cannot open, reached the ways a user reaches it: the file named at
// launch, handed over by a second launch, or chosen in the open panel. The alert says why, is drawn on the
// screen, goes with Return, and leaves the window working. The screen is read as the server holds it, from the root
// window: a dump that reads each colormap's windows through the lowest of them (xwd's) shows an alert over its own
// program's window as black, though it is drawn.
#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::paintapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString in(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

enum class Route { launch, handOver, openPanel };

/// What the file named holds: nothing (it does not exist), words rather than a picture, or a JPEG whose scan data
/// stops halfway though its end marker is there.
enum class Held { nothing, words, cutJpeg };

struct AlertCase {
    const char* name;
    Route route;
    Held held;
};

/// A small JPEG cut in its scan data, its end-of-image marker put back after the cut.
QByteArray cutJpeg()
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes.left(bytes.size() * 2 / 3) + QByteArray("\xFF\xD9", 2);
}

class PaintErrorAlertJourney : public ::testing::TestWithParam<AlertCase> {};

/// Whether the alert's face is drawn on the screen. A window never drawn shows the black of an empty X window, or
/// what was on the screen before it (the open panel): the face is mostly not black, and the warning sign is there,
/// yellow, where the alert's icon is.
bool isDrawn(qv::test::JourneyDisplay& display, QRect face, QRect sign)
{
    const QList<quint32> colours = display.pixels(face);
    if (colours.isEmpty() || colours.count(0u) * 2 >= colours.size())
        return false;
    const QList<quint32> signColours = display.pixels(sign);
    return std::ranges::any_of(signColours, [](quint32 rgb) {
        return (rgb >> 16 & 0xff) > 0xc0 && (rgb >> 8 & 0xff) > 0xa0 && (rgb & 0xff) < 0x60;
    });
}

// A user asks the paint program for a picture it cannot open (gone, words in a file named .png, a JPEG cut short): an alert over
// the window says the image could not be opened, its face drawn on the screen; Return puts it away, and the same
// window then opens a picture handed to it.
TEST_P(PaintErrorAlertJourney, theAlertIsDrawnAnsweredWithReturnAndTheWindowGoesOn)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const AlertCase& c = GetParam();

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString subject = journey.home()
                            + (c.held == Held::words     ? QStringLiteral("/palavras.png")
                               : c.held == Held::cutJpeg ? QStringLiteral("/cortada.jpg")
                                                         : QStringLiteral("/sumiu.png"));
    if (c.held != Held::nothing) {
        const QByteArray bytes = c.held == Held::words ? QByteArray("plain words, no picture\n") : cutJpeg();
        QFile file(subject);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const QString picture = journey.home() + QStringLiteral("/foto.png");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));

    ASSERT_TRUE(journey.start(QV_PAINT_PATH, c.route == Route::launch ? QStringList{subject} : QStringList{}))
        << journey.problem().toStdString();
    const Accessible window = journey.waitFor(
        journey.application(), [](const Accessible& a) { return a.role() == u"frame"; });
    ASSERT_FALSE(window.isNull()) << journey.describe();
    if (c.route != Route::launch)
        ASSERT_TRUE(journey.waitFor([&] { return window.has(AccessibleState::active); })) << journey.describe();
    if (c.route == Route::handOver) {
        const qv::test::ProcessResult second = qv::test::runProgram(QV_PAINT_PATH, {subject}, journey.environment());
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    } else if (c.route == Route::openPanel) {
        ASSERT_TRUE(journey.chooseMenuItem(window, {in("paint.menu.file"), in("paint.menu.open")}))
            << journey.describe();
        const Accessible panel = journey.waitFor(journey.application(), [](const Accessible& a) {
            return a.name() == in("paint.menu.open") && a.has(AccessibleState::active);
        });
        ASSERT_FALSE(panel.isNull()) << journey.describe();
        ASSERT_TRUE(journey.display().type(subject + QLatin1Char('\n')));
    }

    const QString message = in("paint.alert.openFailed");
    const Accessible alert = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"alert message" && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(alert.isNull()) << journey.describe();
    EXPECT_EQ(alert.name(), message);
    EXPECT_FALSE(alert.find([&](const Accessible& a) { return a.role() == u"label" && a.name() == message; }).isNull())
        << "want a label \"" << message.toStdString() << "\"\n"
        << journey.describe();

    // Its face on the screen, read from the X server: repaints of the program's windows wake the wait.
    const QRect face = alert.extents().adjusted(2, 2, -2, -2);
    const QRect sign = alert.find([](const Accessible& a) { return a.role() == u"graphic"; }).extents();
    ASSERT_FALSE(face.isEmpty() || sign.isEmpty()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] {
        for (const quint32 id : journey.display().managedWindows(journey.pid()))
            journey.display().watch(id);
        return isDrawn(journey.display(), face, sign);
    })) << "the alert at "
        << face.x() << "," << face.y() << " " << face.width() << "x" << face.height() << " is not drawn\n"
        << journey.describe();

    ASSERT_TRUE(journey.waitFor([&] { return alert.has(AccessibleState::active); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitFor([&] { return !alert.has(AccessibleState::showing); })) << journey.describe();

    // The window is free again: the next picture handed over opens in it.
    const qv::test::ProcessResult next = qv::test::runProgram(QV_PAINT_PATH, {picture}, journey.environment());
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    const QString size = in("paint.status.size").arg(QString::number(image.width()), QString::number(image.height()));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == size; }).isNull())
        << "want \"" << size.toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

const AlertCase kCases[] = {
    {"missingAtLaunch", Route::launch, Held::nothing},
    {"notAPictureAtLaunch", Route::launch, Held::words},
    {"cutJpegAtLaunch", Route::launch, Held::cutJpeg},
    {"missingHandedOver", Route::handOver, Held::nothing},
    {"notAPictureFromTheOpenPanel", Route::openPanel, Held::words},
};

INSTANTIATE_TEST_SUITE_P(Routes, PaintErrorAlertJourney, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv::paintapp
