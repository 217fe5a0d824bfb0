// A photo named when the paint program starts opens in its window as it was taken: a camera's picture stored on
// its side with an EXIF orientation is shown turned upright, as wide as it stands.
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

/// A JPEG stored `width` × `height` whose EXIF says to turn it a quarter clockwise (orientation 6).
QByteArray storedOnItsSide(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    // Big-endian TIFF, one IFD with one entry: Orientation (0x0112), SHORT, 1 value, 6.
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08", 14) + QByteArray("\0\x01", 2)
                            + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray("\0\0\0\0", 4);
    const int length = int(exif.size()) + 2;
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xff) + exif;
    return jpeg.insert(2, segment);
}

TEST(PaintLaunchPictureJourney, aPhotoStoredOnItsSideOpensUpright)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString photo = journey.home() + QStringLiteral("/deitada.jpg");
    const QByteArray bytes = storedOnItsSide(30, 20);
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    ASSERT_TRUE(journey.start(QV_PAINT_PATH, {photo})) << journey.problem().toStdString();
    // The window is read by its title, the photo's name.
    const Accessible window = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"frame" && a.name().startsWith(QStringLiteral("deitada.jpg"));
    });
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const QString upright = L::string(QStringLiteral("paint.status.size")).arg(QStringLiteral("20"), QStringLiteral("30"));
    EXPECT_FALSE(journey.waitFor(window, [&](const Accessible& a) { return a.description() == upright; }).isNull())
        << "want \"" << upright.toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::paintapp
