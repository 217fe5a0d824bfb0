#include <thread>

#include <QBuffer>
#include <QDBusConnection>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include "Common/PrivateBus.h"
#include "HandsetProvider/ThumbnailService.h"
#include "ImageIO/PaintImageIO.h"
#include "MountFixture.h"
#include "QuorvelleCore/System/PhoneThumbnailRequest.h"

namespace qv::handsetprovider::test {

/// Every signal of the phone's thumbnail service, whichever request it names.
class ThumbnailRecorder final : public QObject {
    Q_OBJECT

public:
    QList<QStringList> thumbnails;
    QList<QStringList> finished;

public Q_SLOTS:
    void onThumbnail(const QString& request, const QString& path, const QByteArray& data, const QString& error)
    {
        thumbnails.push_back({request, path, QString::number(data.size()), error});
    }
    void onFinished(const QString& request, const QString& error) { finished.push_back({request, error}); }
};

namespace {

using Request = PhoneThumbnailRequest;

// A small PNG of the asked size: what the agent's renderer makes of an image.
std::optional<QByteArray> renderPng(const QByteArray&, qint64 pixels)
{
    QImage image(int(std::clamp<qint64>(pixels, 1, 512)), int(std::clamp<qint64>(pixels, 1, 512)) / 2,
                 QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class ThumbnailServiceTest : public MountFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MountFixture::SetUp());
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        rendering = phones::ThumbnailRendering{[](const QString& name) { return name.endsWith(u".jpg"); }, renderPng};
        makePhone({{phonePath(QStringLiteral("Interno/Fotos/praia.jpg")), QByteArray(90000, 'p')},
                   {phonePath(QStringLiteral("Interno/Fotos/ação €.jpg")), QByteArray(5000, 'a')},
                   {phonePath(QStringLiteral("Interno/Fotos/c.jpg")), QByteArray(5000, 'c')},
                   {phonePath(QStringLiteral("Interno/Fotos/nota.txt")), QByteArray("olá")}},
                  {phonePath(QStringLiteral("Interno")), phonePath(QStringLiteral("Interno/Fotos"))});
        // The phone's own previews, which the agent renders at the asked size.
        for (const QString& photo : {QStringLiteral("Interno/Fotos/praia.jpg"),
                                     QStringLiteral("Interno/Fotos/ação €.jpg"), QStringLiteral("Interno/Fotos/c.jpg")})
            backend->setThumbnail(QByteArray("preview"), phonePath(photo));
        ASSERT_NO_FATAL_FAILURE(start());
    }

    Request::Result fetch(const QStringList& paths, std::function<Request::Next(const Request::Item&)> onItem = {})
    {
        Request::Options options;
        options.busName = Request::busNameAt(mountPoint()).value_or(QString());
        options.paths = paths;
        options.width = 64;
        options.height = 48;
        options.onItem = std::move(onItem);
        return Request::run(QDBusConnection::sessionBus(), std::move(options));
    }
};

TEST_F(ThumbnailServiceTest, AFolderOfPhotosGivesImagesForThePhotosAndNoneForOtherFilesWithoutOpeningThem)
{
    EXPECT_EQ(Request::busNameAt(mountPoint()), ThumbnailService::busNameFor(kMountSerial));
    EXPECT_TRUE(
        ThumbnailService::busNameFor(kMountSerial)
            .contains(QRegularExpression(QStringLiteral("^app\\.quorvelle\\.HandsetProvider\\.h[0-9a-f]{16}$"))));
    // Only the root names the service.
    EXPECT_FALSE(Request::busNameAt(at(QStringLiteral("Interno"))));

    const auto result = fetch({QStringLiteral("Interno/Fotos/praia.jpg"), QStringLiteral("Interno/Fotos/ação €.jpg"),
                               QStringLiteral("Interno/Fotos/nota.txt"), QStringLiteral("Interno/Fotos/nada.jpg"),
                               QStringLiteral("Interno/Fotos/praia.jpg")});
    EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    ASSERT_EQ(result.finished, QString());
    QHash<QString, Request::Item> byPath;
    for (const auto& item : result.items) {
        EXPECT_FALSE(byPath.contains(item.path)) << item.path.toStdString();
        byPath.insert(item.path, item);
    }
    ASSERT_EQ(byPath.size(), 4);
    for (const QString& photo :
         {QStringLiteral("Interno/Fotos/praia.jpg"), QStringLiteral("Interno/Fotos/ação €.jpg")}) {
        const auto& item = byPath[photo];
        EXPECT_TRUE(item.error.isEmpty()) << item.error.toStdString();
        const auto image = image::PaintImageIO::decodeFitting(item.data, QSize(512, 512));
        ASSERT_TRUE(image.has_value()) << photo.toStdString();
        EXPECT_EQ(image->width(), 64) << "the larger side of 64 by 48";
    }
    EXPECT_TRUE(byPath[QStringLiteral("Interno/Fotos/nota.txt")].data.isEmpty());
    EXPECT_TRUE(byPath[QStringLiteral("Interno/Fotos/nota.txt")].error.isEmpty());
    EXPECT_EQ(byPath[QStringLiteral("Interno/Fotos/nada.jpg")].error,
              QStringLiteral("NSFileProviderErrorDomain:-1005"));
    EXPECT_EQ(agent->downloads(), 0) << "a thumbnail never fetches the file through the mount";
}

TEST_F(ThumbnailServiceTest, CancellingMidBatchAnswersOnceTellsTheAgentOnceAndSilencesTheRest)
{
    ThumbnailRecorder recorder;
    const QString busName = Request::busNameAt(mountPoint()).value_or(QString());
    const QString path = QString::fromLatin1(Request::objectPath);
    const QString interface = QString::fromLatin1(Request::interfaceName);
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.connect(busName, path, interface, QStringLiteral("Thumbnail"), &recorder,
                            SLOT(onThumbnail(QString, QString, QByteArray, QString))));
    ASSERT_TRUE(bus.connect(busName, path, interface, QStringLiteral("ThumbnailsFinished"), &recorder,
                            SLOT(onFinished(QString, QString))));

    agent->holdThumbnails();
    std::thread releaser([this] {
        if (eventually([this] { return agent->heldThumbnails() == 3; }))
            agent->releaseThumbnails(1);
    });
    const auto cancelled = fetch({QStringLiteral("Interno/Fotos/praia.jpg"), QStringLiteral("Interno/Fotos/c.jpg"),
                                  QStringLiteral("Interno/Fotos/ação €.jpg")},
                                 [](const Request::Item&) { return Request::Next::cancel; });
    releaser.join();
    EXPECT_TRUE(cancelled.failure.isEmpty()) << cancelled.failure.toStdString();
    EXPECT_EQ(cancelled.items.size(), 1);
    EXPECT_EQ(cancelled.finished, QStringLiteral("NSCocoaErrorDomain:3072"));
    EXPECT_TRUE(eventually([this] { return agent->cancelledThumbnails().size() == 1; }));

    // The held calls reach the agent after its cancellation; whatever they answer goes nowhere. A later request on
    // the same link and bus, answered in full, shows that nothing of the first one followed.
    agent->releaseThumbnails();
    const auto later = fetch({QStringLiteral("Interno/Fotos/c.jpg")});
    EXPECT_EQ(later.finished, QString());
    ASSERT_EQ(later.items.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.finished.size(), 2, 20000);
    const QString first = recorder.finished.front().front();
    EXPECT_EQ(agent->cancelledThumbnails(), QStringList{first});
    EXPECT_EQ(first, first.toUpper());
    int firstItems = 0;
    for (const auto& row : recorder.thumbnails)
        firstItems += row.front() == first ? 1 : 0;
    EXPECT_EQ(firstItems, 1);
    EXPECT_EQ(agent->thumbnailCalls(), 4);
}

TEST_F(ThumbnailServiceTest, ACallerOfAnotherUserIsRefusedAndReachesNoPhone)
{
    const QString busName = Request::busNameAt(mountPoint()).value_or(QString());
    ASSERT_FALSE(busName.isEmpty());
    const QStringList call{QStringLiteral("dbus-send"),
                           QStringLiteral("--session"),
                           QStringLiteral("--print-reply"),
                           QStringLiteral("--dest=") + busName,
                           QString::fromLatin1(Request::objectPath),
                           QString::fromLatin1(Request::interfaceName) + QStringLiteral(".FetchThumbnails"),
                           QStringLiteral("array:string:Interno/Fotos/praia.jpg"),
                           QStringLiteral("double:64"),
                           QStringLiteral("double:64")};
    QProcess stranger;
    stranger.start(
        QStringLiteral("setpriv"),
        QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")}
            + call);
    ASSERT_TRUE(stranger.waitForFinished(60000));
    EXPECT_NE(stranger.exitCode(), 0);
    EXPECT_TRUE(stranger.readAllStandardError().contains("AccessDenied"));
    EXPECT_EQ(agent->thumbnailCalls(), 0);

    // The same request from the session's user is answered.
    const auto answered = fetch({QStringLiteral("Interno/Fotos/praia.jpg")});
    EXPECT_EQ(answered.finished, QString());
    ASSERT_EQ(answered.items.size(), 1);
    EXPECT_FALSE(answered.items.front().data.isEmpty());
    EXPECT_EQ(agent->thumbnailCalls(), 1);
}

TEST_F(ThumbnailServiceTest, QvctlPrintsEachItemAndTheFinalLineAndCancelsAfterAsManyAsAsked)
{
    QProcess qvctl;
    qvctl.start(QVCTL_PATH,
                {QStringLiteral("phones"), QStringLiteral("thumbnails"), mountPoint(), QStringLiteral("--size"),
                 QStringLiteral("64x48"), QStringLiteral("Interno/Fotos/nota.txt")});
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    EXPECT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().toStdString();
    EXPECT_EQ(qvctl.readAllStandardOutput(), "\"Interno/Fotos/nota.txt\" none\nfinished\n");

    qvctl.start(QVCTL_PATH, {QStringLiteral("phones"), QStringLiteral("thumbnails"), mountPoint(),
                             QStringLiteral("--size"), QStringLiteral("64x48"),
                             QStringLiteral("Interno/Fotos/ação €.jpg"), QStringLiteral("Interno/sem\nfim.jpg")});
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    EXPECT_EQ(qvctl.exitCode(), 1) << "an item failed";
    const QStringList lines = QString::fromUtf8(qvctl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("\"Interno/sem\\nfim.jpg\" NSFileProviderErrorDomain:-1005")));
    EXPECT_TRUE(lines.filter(QStringLiteral("\"Interno/Fotos/ação €.jpg\" ")).size() == 1);
    EXPECT_EQ(lines.last(), QStringLiteral("finished"));

    agent->holdThumbnails();
    std::thread releaser([this] {
        if (eventually([this] { return agent->heldThumbnails() == 2; }))
            agent->releaseThumbnails(1);
    });
    qvctl.start(QVCTL_PATH,
                {QStringLiteral("phones"), QStringLiteral("thumbnails"), mountPoint(), QStringLiteral("--size"),
                 QStringLiteral("64x48"), QStringLiteral("Interno/Fotos/praia.jpg"),
                 QStringLiteral("Interno/Fotos/c.jpg"), QStringLiteral("--cancel-after"), QStringLiteral("1")});
    ASSERT_TRUE(qvctl.waitForFinished(60000));
    releaser.join();
    agent->releaseThumbnails();
    EXPECT_EQ(qvctl.exitCode(), 1);
    const QStringList cancelled = QString::fromUtf8(qvctl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(cancelled.size(), 2) << cancelled.join(u'|').toStdString();
    EXPECT_EQ(cancelled.last(), QStringLiteral("finished NSCocoaErrorDomain:3072"));
    EXPECT_TRUE(eventually([this] { return agent->cancelledThumbnails().size() == 1; }));
}

}  // namespace
}  // namespace qv::handsetprovider::test

#include "ThumbnailServiceTest.moc"
