#include <sys/inotify.h>

#include <QBuffer>
#include <QImage>
#include <QTest>

#include "Common/PrivateBus.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerImageIO/QuickLookThumbnails.h"
#include "ExplorerImageIO/ThumbnailStore.h"
#include "MountFixture.h"
#include "Platform/UniqueFd.h"

namespace qv::handsetprovider::test {
namespace {

std::optional<QByteArray> explorerPng(const QByteArray&, qint64 pixels)
{
    QImage image(int(std::clamp<qint64>(pixels, 1, 512)), int(std::clamp<qint64>(pixels, 1, 512)) / 2,
                 QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

/// The mount where the explorer knows a phone: its folder in the phones folder of a runtime folder.
class ExplorerPhoneThumbnailTest : public MountFixture {
protected:
    ExplorerPhoneThumbnailTest() { mountName = QStringLiteral("run/quorvelle/phones/Quorvelle-Telefone"); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MountFixture::SetUp());
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        rendering = phones::ThumbnailRendering{[](const QString& name) { return name.endsWith(u".jpg"); }, explorerPng};
        makePhone({{phonePath(QStringLiteral("Interno/DCIM/férias.jpg")), QByteArray(120000, 'f')}},
                  {phonePath(QStringLiteral("Interno")), phonePath(QStringLiteral("Interno/DCIM"))});
        backend->setThumbnail(QByteArray("preview"), phonePath(QStringLiteral("Interno/DCIM/férias.jpg")));
        ASSERT_NO_FATAL_FAILURE(start());
    }
};

TEST_F(ExplorerPhoneThumbnailTest, APhotoOnThePhoneGetsItsThumbnailFromTheServiceAndIsNeverOpened)
{
    const QString photo = at(QStringLiteral("Interno/DCIM/férias.jpg"));
    const auto place = explorer::PhoneLocation::split(photo);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->root, mountPoint());
    EXPECT_EQ(place->relative, QStringLiteral("Interno/DCIM/férias.jpg"));

    qv::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_GE(watch.get(), 0);
    ASSERT_GE(::inotify_add_watch(watch.get(), native(photo).constData(), IN_OPEN | IN_ACCESS), 0);

    explorer::ThumbnailStore store(
        std::make_shared<explorer::QuickLookThumbnails>(dir.filePath(QStringLiteral("cache"))), 100, qint64(64) << 20,
        2);
    explorer::FileEntry entry;
    entry.id = photo;
    entry.name = photo.section(u'/', -1);
    entry.modified = qv::WallClock::time_point(std::chrono::seconds(100));
    const QFuture<QImage> future = store.request(entry, 32);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000);
    ASSERT_EQ(future.resultCount(), 1);
    const QImage image = future.result();
    ASSERT_FALSE(image.isNull());
    // 32 points at the stand-in's scale of 2: the agent renders 64 pixels at the larger side.
    EXPECT_EQ(image.size(), QSize(64, 32));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::darkMagenta));

    char events[4096];
    EXPECT_LT(::read(watch.get(), events, sizeof events), 0) << "the photo's file was opened";
    EXPECT_EQ(agent->downloads(), 0);
    EXPECT_GE(agent->thumbnailCalls(), 1);
    // The watch does see an open through the mount: reading the photo is one.
    EXPECT_EQ(read(QStringLiteral("Interno/DCIM/férias.jpg")).size(), 120000);
    EXPECT_GT(::read(watch.get(), events, sizeof events), 0);
    EXPECT_EQ(agent->downloads(), 1);
}

}  // namespace
}  // namespace qv::handsetprovider::test
