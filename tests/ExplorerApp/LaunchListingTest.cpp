// The folder read at launch: taken once and only for its folder, given up when the folder changed since the read
// began, and adopted by the listing in place of a read of its own.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Common/WaitUntil.h"
#include "ExplorerApp/LaunchListing.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace {

using qv::explorerapp::LaunchListing;
using qv::explorerapp::ListViewController;

void touch(const QString& path, const QByteArray& content = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

std::unique_ptr<LaunchListing> readDone(const QString& folder)
{
    auto listing = std::make_unique<LaunchListing>(std::make_shared<qv::explorer::DiskFileSystem>(), folder);
    EXPECT_TRUE(listing->isReading());
    QFuture<LaunchListing::Result> read = listing->future();
    read.waitForFinished();
    return listing;
}

TEST(LaunchListing, AChangeSinceTheReadBeganMakesItStale)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> change;
        bool unchanged;
    };
    const std::vector<Case> cases{
        {"nothing", [](const QString&) {}, true},
        {"a file read",
         [](const QString& folder) {
             QFile file(folder + u"/a.txt");
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             (void)file.readAll();
         },
         true},
        {"a file added", [](const QString& folder) { touch(folder + u"/new.txt"); }, false},
        {"a file removed", [](const QString& folder) { ASSERT_TRUE(QFile::remove(folder + u"/a.txt")); }, false},
        {"a file renamed",
         [](const QString& folder) { ASSERT_TRUE(QFile::rename(folder + u"/a.txt", folder + u"/b.txt")); }, false},
        {"a file written", [](const QString& folder) { touch(folder + u"/a.txt", "more"); }, false},
        {"a file's mode changed",
         [](const QString& folder) {
             ASSERT_EQ(::chmod(qv::FileNameCodec::encode(QString(folder + u"/a.txt")).constData(), 0600), 0);
         },
         false},
        {"a folder added", [](const QString& folder) { ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub"))); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        touch(dir.filePath(QStringLiteral("a.txt")), "a");
        std::unique_ptr<LaunchListing> listing = readDone(dir.path());
        ASSERT_TRUE(listing->future().result());
        EXPECT_EQ(listing->future().result()->size(), 1);
        c.change(dir.path());
        EXPECT_EQ(listing->unchanged(), c.unchanged);
        // Once stale, always stale.
        if (!c.unchanged)
            EXPECT_FALSE(listing->unchanged());
    }
}

TEST(LaunchListing, IsTakenOnceAndOnlyForItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto fs = std::make_shared<qv::explorer::DiskFileSystem>();
    LaunchListing::begin(fs, dir.path());
    EXPECT_EQ(LaunchListing::take(dir.path() + u"/elsewhere"), nullptr);
    // The wrong folder gave it up.
    EXPECT_EQ(LaunchListing::take(dir.path()), nullptr);
    LaunchListing::begin(fs, dir.path() + u'/');
    std::unique_ptr<LaunchListing> taken = LaunchListing::take(dir.path());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(LaunchListing::take(dir.path()), nullptr);
    // A folder that cannot be watched is not read at all.
    LaunchListing::begin(fs, dir.path() + u"/missing");
    EXPECT_EQ(LaunchListing::take(dir.path() + u"/missing"), nullptr);
}

struct LaunchedList {
    std::unique_ptr<LaunchListing> early;
    std::unique_ptr<ListViewController> list;

    LaunchedList(std::shared_ptr<const qv::explorer::FileSystemService> fs, const QString& folder)
        : early(readDone(folder))
    {
        ListViewController::Services services;
        services.fs = std::move(fs);
        services.launchListing = [this](const QString& wanted) {
            return early && wanted == early->folder() ? std::move(early) : nullptr;
        };
        list = std::make_unique<ListViewController>(std::move(services));
    }
    QStringList shownNames(const QString& folder)
    {
        QSignalSpy adopted(list.get(), &ListViewController::listingAdopted);
        list->show(folder);
        EXPECT_TRUE(qv::test::waitUntil([&] { return !adopted.isEmpty(); }));
        QStringList names;
        for (const qv::explorer::FileEntry& entry : list->entries())
            names.append(entry.name);
        names.sort();
        return names;
    }
};

TEST(LaunchListing, TheListingAdoptsAnUnchangedReadInsteadOfReadingAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("a.txt")));
    touch(dir.filePath(QStringLiteral("b.txt")));
    // The list's own file system knows nothing of the folder: what it shows came from the read at launch.
    LaunchedList launched(std::make_shared<qv::explorer::FakeFileSystem>(), dir.path());
    EXPECT_EQ(launched.shownNames(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
}

TEST(LaunchListing, TheListingReadsAgainWhenTheFolderChangedAfterTheRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("a.txt")));
    LaunchedList launched(std::make_shared<qv::explorer::DiskFileSystem>(), dir.path());
    // Made after the read at launch ended and before the window's own watch began: only a fresh read shows it.
    touch(dir.filePath(QStringLiteral("later.txt")));
    EXPECT_EQ(launched.shownNames(dir.path()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("later.txt")}));
}

}  // namespace
