#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "Common/WaitUntil.h"
#include "FakeFileManager.h"
#include "QuorvelleCoreUI/FileRevealer.h"

namespace qv {
namespace {

using qv::test::FakeFileManager;

TEST(FileRevealerTest, OnlyLocalFilesArePassedOn)
{
    const struct {
        const char* name;
        QList<QUrl> urls;
        QStringList uris;
    } cases[] = {
        {"local files in order",
         {QUrl::fromLocalFile(QStringLiteral("/home/ana/b.txt")),
          QUrl::fromLocalFile(QStringLiteral("/home/ana/a b.txt"))},
         {QStringLiteral("file:///home/ana/b.txt"), QStringLiteral("file:///home/ana/a%20b.txt")}},
        {"other schemes and hosts are dropped",
         {QUrl(QStringLiteral("https://example.com/a.txt")), QUrl(QStringLiteral("file://server/share/a.txt")),
          QUrl(QStringLiteral("smb://server/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))},
         {QStringLiteral("file:///tmp/c.txt")}},
        {"nothing local", {QUrl(QStringLiteral("https://example.com/"))}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileRevealer::localFileUris(c.urls), c.uris);
    }
}

TEST(FileRevealerTest, AsksTheFileManagerElseOpensTheFolder)
{
    QString problem;
    ASSERT_TRUE(test::startPrivateSessionBus(&problem)) << qPrintable(problem);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/home/ana/docs/a.txt")),
                            QUrl(QStringLiteral("https://example.com/b.txt")),
                            QUrl::fromLocalFile(QStringLiteral("/home/ana/c.txt"))};
    QList<QUrl> opened;
    const auto open = [&](const QUrl& url) {
        opened.append(url);
        return true;
    };

    // Without the service: the first file's folder.
    EXPECT_TRUE(FileRevealer::reveal(files, bus, open));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/ana/docs"))});
    EXPECT_FALSE(FileRevealer::reveal({QUrl(QStringLiteral("https://example.com/"))}, bus, open));
    EXPECT_EQ(opened.size(), 1);

    // With it: the local files' URIs, and nothing opened.
    QDBusConnection manager = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fm"));
    FakeFileManager fake;
    ASSERT_TRUE(
        manager.registerObject(QString::fromLatin1(FileRevealer::path), &fake, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(manager.registerService(QString::fromLatin1(FileRevealer::service)));
    EXPECT_TRUE(FileRevealer::reveal(files, bus, open));
    (void)qv::test::waitUntil([&] { return !fake.shown.isEmpty(); }, std::chrono::seconds(10));
    ASSERT_EQ(fake.shown.size(), 1);
    EXPECT_EQ(fake.shown.first(),
              (QStringList{QStringLiteral("file:///home/ana/docs/a.txt"), QStringLiteral("file:///home/ana/c.txt")}));
    EXPECT_EQ(opened.size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
}

}  // namespace
}  // namespace qv

#include "moc_FakeFileManager.cpp"
