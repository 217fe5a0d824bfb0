#include <latch>
#include <thread>

#include <gtest/gtest.h>

#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerTestSupport.h"

using namespace qv::explorer;
using namespace std::chrono_literals;

namespace {

using qv::explorer::test::names;

QStringList listing(const FakeFileSystem& fs, const QString& folder)
{
    const auto children = fs.contents(folder, {});
    return children ? names(*children) : QStringList{u"<error>"_qs};
}

template <class T, class E>
std::optional<OperationError> changeError(const qv::Expected<T, E>& result)
{
    if (result)
        return std::nullopt;
    return mapped(result.error());
}

TEST(FakeFileSystemTest, AddingInsertsAncestorsAndReplacesOnlyTheEntry)
{
    FakeFileSystem fs;
    EXPECT_EQ(fs.entry(u"/"_qs, {}).error(), ReadFailure(FileSystemError::notFound));
    fs.add(u"/a/b/c.txt"_qs, false, 12);
    for (const char* folder : {"/", "/a", "/a/b"}) {
        const auto e = fs.entry(QString::fromUtf8(folder), {});
        ASSERT_TRUE(e) << folder;
        EXPECT_TRUE(e->isDirectory) << folder;
        EXPECT_EQ(e->size, std::nullopt) << folder;
    }
    EXPECT_EQ(fs.entry(u"/"_qs, {})->name, u"/"_qs);
    EXPECT_EQ(fs.size(u"/a/b/c.txt"_qs), 12);
    fs.add(u"/a"_qs, true, 0, true, false, u"Shown"_qs, u"Display"_qs);
    const auto a = fs.entry(u"/a/"_qs, {});
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isHidden);
    EXPECT_EQ(a->name, u"Shown"_qs);
    EXPECT_EQ(a->displayName, u"Display"_qs);
    EXPECT_TRUE(fs.exists(u"/a/b"_qs));
    EXPECT_TRUE(fs.exists(u"/a/b/c.txt"_qs));
}

TEST(FakeFileSystemTest, ListingsSortByNameAndFailAsScripted)
{
    FakeFileSystem fs;
    for (const char* p : {"/a/b/c", "/a/b/a.txt", "/a/b/B.txt", "/a/b/\U0001F600", "/a/b/\uFF21", "/a/bc/x"})
        fs.add(QString::fromUtf8(p), false);
    fs.add(u"/ghost/file"_qs, false);
    fs.failEnumerate(u"/missing"_qs, FileSystemError::permissionDenied);
    fs.failEnumerate(u"/ghost/"_qs, FileSystemError::notFound);
    const QStringList sorted{u"B.txt"_qs, u"a.txt"_qs, u"c"_qs, QString::fromUtf8("\uFF21"),
                             QString::fromUtf8("\U0001F600")};
    EXPECT_EQ(listing(fs, u"/a/b"_qs), sorted);
    EXPECT_EQ(listing(fs, u"/a/b/"_qs), sorted);
    struct Case {
        const char* folder;
        FileSystemError error;
    };
    for (const Case& c :
         {Case{"/a/b/c", FileSystemError::notADirectory}, Case{"/nope", FileSystemError::notFound},
          Case{"/missing", FileSystemError::permissionDenied}, Case{"/ghost", FileSystemError::notFound}})
        EXPECT_EQ(fs.contents(QString::fromUtf8(c.folder), {}).error(), ReadFailure(c.error)) << c.folder;
}

TEST(FakeFileSystemTest, TrashPicksFreeNamesAndKeepsTheUrlAsGiven)
{
    struct Case {
        const char* path;
        const char* first;
        const char* second;
    };
    const std::vector<Case> cases{
        {"/x/report.pdf", "/.Trash/report.pdf", "/.Trash/report (2).pdf"},
        {"/x/.profile", "/.Trash/.profile", "/.Trash/.profile (2)"},
        {"/x/archive.tar.gz", "/.Trash/archive.tar.gz", "/.Trash/archive.tar (2).gz"},
        {"/x/notes.", "/.Trash/notes.", "/.Trash/notes (2)"},
        {"/x/plain", "/.Trash/plain", "/.Trash/plain (2)"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        const QString path = QString::fromUtf8(c.path);
        fs.add(path, false, 3);
        EXPECT_EQ(fs.trashItem(path, {}), QString::fromUtf8(c.first)) << c.path;
        EXPECT_FALSE(fs.exists(path));
        fs.add(path, false, 3);
        EXPECT_EQ(fs.trashItem(path + u'/', {}), QString::fromUtf8(c.second)) << c.path;
        EXPECT_EQ(fs.trashed(), (QStringList{path, path + u'/'}));
        EXPECT_TRUE(fs.entry(u"/.Trash"_qs, {})->isDirectory);
    }
    FakeFileSystem three;
    for (const char* expected : {"/.Trash/report.pdf", "/.Trash/report (2).pdf", "/.Trash/report (3).pdf"}) {
        three.add(u"/x/report.pdf"_qs, false, 1);
        EXPECT_EQ(three.trashItem(u"/x/report.pdf"_qs, {}), QString::fromUtf8(expected));
    }
}

TEST(FakeFileSystemTest, TrashingAFolderMovesItsSubtree)
{
    FakeFileSystem fs;
    fs.add(u"/d/f/inner/leaf.txt"_qs, false, 5);
    fs.failTrash(u"/d/locked"_qs, OperationError::permissionDenied);
    fs.add(u"/d/locked"_qs, false);
    EXPECT_EQ(fs.trashItem(u"/d/f"_qs, {}), u"/.Trash/f"_qs);
    EXPECT_EQ(fs.size(u"/.Trash/f/inner/leaf.txt"_qs), 5);
    EXPECT_FALSE(fs.exists(u"/d/f/inner"_qs));
    EXPECT_EQ(changeError(fs.trashItem(u"/d/locked"_qs, {})), OperationError::permissionDenied);
    EXPECT_EQ(changeError(fs.trashItem(u"/d/none"_qs, {})), OperationError::sourceDisappeared);
    EXPECT_EQ(fs.trashed(), QStringList{u"/d/f"_qs});
}

TEST(FakeFileSystemTest, CopiesAndMovesRebuildTheSubtree)
{
    FakeFileSystem fs;
    fs.add(u"/a"_qs, true, 0, false, true, std::nullopt, u"Pretty A"_qs);
    fs.add(u"/a/.hidden"_qs, false, 9, true);
    fs.setData("bytes", u"/a/.hidden"_qs);
    ASSERT_TRUE(fs.copyItem(u"/a"_qs, u"/z/y/a"_qs, {}));
    for (const char* folder : {"/z", "/z/y"})
        EXPECT_TRUE(fs.entry(QString::fromUtf8(folder), {})->isDirectory);
    const auto top = fs.entry(u"/z/y/a"_qs, {});
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->isPackage);
    EXPECT_EQ(top->name, u"a"_qs);
    EXPECT_EQ(top->displayName, u"a"_qs);
    EXPECT_EQ(top->id, u"/z/y/a"_qs);
    const auto hidden = fs.entry(u"/z/y/a/.hidden"_qs, {});
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->isHidden);
    EXPECT_EQ(hidden->size, 5);
    EXPECT_EQ(fs.readTail(u"/z/y/a/.hidden"_qs, 10, {}), QByteArray());  // contents belong to paths
    EXPECT_TRUE(fs.verify(u"/a"_qs, u"/z/y/a"_qs, {}));
    EXPECT_TRUE(fs.exists(u"/a/.hidden"_qs));

    // As on disk, a move makes no folders.
    const auto nowhere = fs.moveItem(u"/a"_qs, u"/m/a2"_qs, {});
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error(), ChangeFailure(OperationError::sourceDisappeared));
    EXPECT_TRUE(fs.exists(u"/a"_qs));
    fs.add(u"/m"_qs, true);
    ASSERT_TRUE(fs.moveItem(u"/a"_qs, u"/m/a2"_qs, {}));
    EXPECT_FALSE(fs.exists(u"/a"_qs));
    EXPECT_FALSE(fs.exists(u"/a/.hidden"_qs));
    EXPECT_EQ(fs.size(u"/m/a2/.hidden"_qs), 5);
    EXPECT_EQ(fs.readTail(u"/a/.hidden"_qs, 10, {}).error(), ReadFailure(FileSystemError::notFound));

    struct Case {
        const char* what;
        bool move;
        const char* source;
        const char* destination;
        OperationError error;
    };
    const std::vector<Case> failures{
        {"copy from nothing", false, "/nothing", "/q", OperationError::sourceDisappeared},
        {"copy onto a taken place", false, "/m/a2", "/z/y/a", OperationError::destinationExists},
        {"copy onto itself", false, "/m/a2", "/m/a2", OperationError::destinationExists},
        {"move from nothing", true, "/nothing", "/q", OperationError::sourceDisappeared},
        {"move onto a taken place", true, "/m/a2", "/z/y/a", OperationError::destinationExists},
    };
    for (const auto& c : failures) {
        const QString s = QString::fromUtf8(c.source);
        const QString d = QString::fromUtf8(c.destination);
        EXPECT_EQ(changeError(c.move ? fs.moveItem(s, d, {}) : fs.copyItem(s, d, {})), c.error) << c.what;
    }
}

TEST(FakeFileSystemTest, ScriptedCopyFailuresLeaveWhatTheySay)
{
    struct Case {
        const char* what;
        std::function<void(FakeFileSystem&)> arrange;
        OperationError error;
        std::optional<bool> destinationIsFolder;  // none: nothing at the destination
        std::optional<qint64> destinationSize;
    };
    const std::vector<Case> cases{
        {"injected failure", [](FakeFileSystem& fs) { fs.failCopy(u"/src"_qs, OperationError::outOfSpace); },
         OperationError::outOfSpace, std::nullopt, std::nullopt},
        {"occupied destination", [](FakeFileSystem& fs) { fs.occupyDestinationDuringCopy(u"/src"_qs, 42); },
         OperationError::destinationExists, false, 42},
        {"half-way copy of a folder", [](FakeFileSystem& fs) { fs.failCopyMidway(u"/src"_qs); },
         OperationError::outOfSpace, true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs;
        fs.add(u"/src/inner.txt"_qs, false, 4);
        fs.add(u"/dst"_qs, true);
        c.arrange(fs);
        EXPECT_EQ(changeError(fs.copyItem(u"/src"_qs, u"/dst/src"_qs, {})), c.error) << c.what;
        const auto landed = fs.entry(u"/dst/src"_qs, {});
        EXPECT_EQ(landed.has_value(), c.destinationIsFolder.has_value()) << c.what;
        if (landed) {
            EXPECT_EQ(landed->isDirectory, *c.destinationIsFolder) << c.what;
            EXPECT_EQ(landed->size, c.destinationSize) << c.what;
        }
        EXPECT_FALSE(fs.exists(u"/dst/src/inner.txt"_qs)) << c.what;
        // Repeating it meets the item the first attempt left, or the same injected failure.
        const auto again = changeError(fs.copyItem(u"/src"_qs, u"/dst/src"_qs, {}));
        EXPECT_EQ(again, landed ? OperationError::destinationExists : c.error) << c.what;
    }
}

TEST(FakeFileSystemTest, VerificationComparesKindSizeAndDate)
{
    FakeFileSystem fs;
    fs.add(u"/s"_qs, false, 10);
    fs.add(u"/same"_qs, false, 10);
    fs.add(u"/bigger"_qs, false, 11);
    fs.add(u"/folder"_qs, true);
    fs.add(u"/bad"_qs, false, 10);
    fs.corruptVerification(u"/bad"_qs);
    struct Case {
        const char* source;
        const char* destination;
        bool ok;
    };
    for (const Case& c : {Case{"/s", "/same", true}, Case{"/s", "/bigger", false}, Case{"/s", "/folder", false},
                          Case{"/s", "/none", false}, Case{"/none", "/s", false}, Case{"/bad", "/s", false}})
        EXPECT_EQ(fs.verify(QString::fromUtf8(c.source), QString::fromUtf8(c.destination), {}), c.ok)
            << c.source << " " << c.destination;
}

TEST(FakeFileSystemTest, CreationsNeedAParentAndAFreePlace)
{
    FakeFileSystem fs;
    fs.add(u"/f/file"_qs, false);
    struct Case {
        const char* what;
        int kind;  // 0 folder, 1 file, 2 write of 10 bytes
        const char* path;
        std::optional<OperationError> error;
        std::optional<qint64> size;
    };
    const std::vector<Case> cases{
        {"folder", 0, "/f/new", std::nullopt, std::nullopt},
        {"file", 1, "/f/new.txt", std::nullopt, 0},
        {"write", 2, "/f/w.bin", std::nullopt, 10},
        {"file under a missing folder", 1, "/nope/x", OperationError::sourceDisappeared, std::nullopt},
        {"taken place", 0, "/f/file", OperationError::destinationExists, std::nullopt},
        {"parent need not be a folder", 1, "/f/file/child", std::nullopt, 0},
        {"no parent at all", 0, "relative", OperationError::sourceDisappeared, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString p = QString::fromUtf8(c.path);
        const auto result = c.kind == 0   ? fs.createDirectory(p, {})
                            : c.kind == 1 ? fs.createFile(p, {})
                                          : fs.write(QByteArray(10, 'x'), p, {});
        EXPECT_EQ(changeError(result), c.error) << c.what;
        if (!c.error) {
            EXPECT_EQ(fs.entry(p, {})->isDirectory, c.kind == 0) << c.what;
            EXPECT_EQ(fs.size(p), c.size) << c.what;
        }
    }
    EXPECT_EQ(fs.readTail(u"/f/w.bin"_qs, 4, {}), QByteArray());  // written bytes are not stored
    fs.setData("0123456789", u"/f/w.bin"_qs);
    EXPECT_EQ(fs.readTail(u"/f/w.bin"_qs, 4, {}), QByteArray("6789"));
}

TEST(FakeFileSystemTest, ReadsTakeStoredContents)
{
    FakeFileSystem fs;
    fs.add(u"/t"_qs, false, 0, false, false, std::nullopt, u"Shown"_qs);
    fs.add(u"/b"_qs, false);
    fs.add(u"/empty"_qs, false);
    fs.setText(QString::fromUtf8("h\u00E9llo"), u"/t"_qs);
    fs.setData("0123456789ab", u"/b"_qs);
    fs.setText(u"orphan"_qs, u"/none"_qs);
    const auto t = fs.entry(u"/t"_qs, {});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size, 6);
    EXPECT_EQ(t->displayName, u"t"_qs);
    EXPECT_EQ(t->contentType, u"text/plain"_qs);
    fs.setText(u"abc"_qs, u"/t"_qs, 999);
    EXPECT_EQ(fs.size(u"/t"_qs), 999);
    EXPECT_FALSE(fs.exists(u"/none"_qs));
    EXPECT_EQ(fs.size(u"/b"_qs), 12);

    using R = qv::Expected<QByteArray, ReadFailure>;
    const R notFound = qv::Unexpected(ReadFailure(FileSystemError::notFound));
    struct Case {
        const char* what;
        R got;
        R want;
    };
    const std::vector<Case> cases{
        {"range inside", fs.readRange(u"/b"_qs, 8, 10, {}), QByteArray("89ab")},
        {"range at the end", fs.readRange(u"/b"_qs, 12, 1, {}), QByteArray()},
        {"range negative offset", fs.readRange(u"/b"_qs, -1, 4, {}), QByteArray()},
        {"range zero length", fs.readRange(u"/b"_qs, 0, 0, {}), QByteArray()},
        {"range huge length", fs.readRange(u"/b"_qs, 10, std::numeric_limits<qint64>::max(), {}), QByteArray("ab")},
        {"tail all", fs.readTail(u"/b"_qs, 100, {}), QByteArray("0123456789ab")},
        {"tail none", fs.readTail(u"/b"_qs, 0, {}), QByteArray()},
        {"tail without bytes", fs.readTail(u"/empty"_qs, 3, {}), QByteArray()},
        {"tail of a text", fs.readTail(u"/t"_qs, 3, {}), QByteArray()},
        {"tail of nothing", fs.readTail(u"/none"_qs, 3, {}), notFound},
        {"range of nothing", fs.readRange(u"/none"_qs, 0, 3, {}), notFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    fs.setText(QString::fromUtf8("a\u20ACb"), u"/t"_qs);
    const auto prefix = [&](const char* path, qint64 maxBytes) {
        return fs.readTextPrefix(QString::fromUtf8(path), maxBytes, {}).value_or(u"<error>"_qs);
    };
    EXPECT_EQ(prefix("/t", 3), std::optional<QString>(u"a"_qs));  // the cut euro sign drops
    EXPECT_EQ(prefix("/t", 100), std::optional<QString>(QString::fromUtf8("a\u20ACb")));
    EXPECT_EQ(prefix("/t", -1), std::optional<QString>(QString()));
    EXPECT_EQ(prefix("/b", 100), std::optional<QString>());
    EXPECT_EQ(fs.readTextPrefix(u"/none"_qs, 100, {}).error(), ReadFailure(FileSystemError::notFound));
}

TEST(FakeFileSystemTest, VolumesIdentifiersCapacitiesAndUploadStates)
{
    FakeFileSystem fs;
    fs.setVolume(u"root"_qs, u"/"_qs);
    fs.setVolume(u"disk"_qs, u"/Volumes/Disk/"_qs);
    struct Case {
        const char* path;
        std::optional<QString> id;
    };
    for (const Case& c : {Case{"/Volumes/Disk/a", u"disk"_qs}, Case{"/Volumes/Disk", u"disk"_qs},
                          Case{"/Volumes/Disk2", u"root"_qs}, Case{"relative", std::nullopt}})
        EXPECT_EQ(fs.volumeIdentifier(QString::fromUtf8(c.path), {}), c.id) << c.path;
    fs.setVolume(u"boot"_qs, u"/"_qs);
    EXPECT_EQ(fs.volumeIdentifier(u"/etc"_qs, {}), u"boot"_qs);
    EXPECT_EQ(fs.volumeIdentifier(u"/Volumes/Disk/a"_qs, {}), u"disk"_qs);

    fs.add(u"/Volumes/Disk"_qs, true);
    fs.add(u"/home/ana"_qs, true);
    fs.setVolumePaths({u"/gone"_qs, u"/Volumes/Disk/"_qs, u"/"_qs});
    fs.setHomePaths({u"/home/ana"_qs, u"/home/ana/Missing"_qs});
    fs.setCapacity(DriveCapacity::make(100, 40), u"/Volumes/Disk"_qs);
    fs.setAvailableCapacity(77);
    EXPECT_EQ(names(fs.volumes({})), (QStringList{u"Disk"_qs, u"/"_qs}));
    EXPECT_EQ(names(fs.homeDirectories({})), QStringList{u"ana"_qs});
    EXPECT_EQ(fs.volumeCapacity(u"/Volumes/Disk/"_qs, {}), DriveCapacity::make(100, 40));
    EXPECT_EQ(fs.volumeCapacity(u"/Volumes/Disk/a"_qs, {}), std::nullopt);
    EXPECT_EQ(fs.freeSpace(u"/anything"_qs, {}), 77);
    EXPECT_EQ(fs.itemIdentity(u"/home/ana/"_qs, {}), u"/home/ana"_qs);
    EXPECT_EQ(fs.itemIdentity(u"/home/bob"_qs, {}), std::nullopt);
    fs.setCapacity(std::nullopt, u"/Volumes/Disk"_qs);
    EXPECT_EQ(fs.volumeCapacity(u"/Volumes/Disk"_qs, {}), std::nullopt);

    // A stopped caller still gets the volumes at once: the stop only ends the wait.
    fs.setCapacityDelay(std::chrono::hours(5));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(fs.volumes(stopped.get_token()).size(), 2);

    using S = DeviceUploadState;
    fs.setDeviceUploadStates({S::pending, S::done}, u"/p/f"_qs);
    fs.setDeviceUploadStates({}, u"/p/g"_qs);
    const std::vector<std::pair<const char*, S>> calls{{"/p/f", S::pending},
                                                       {"/p/f", S::done},
                                                       {"/p/f/", S::done},
                                                       {"/p/g", S::notApplicable},
                                                       {"/p/h", S::notApplicable}};
    for (const auto& [path, state] : calls)
        EXPECT_EQ(fs.deviceUploadState(QString::fromUtf8(path), {}), state) << path;
}

TEST(FakeFileSystemTest, RemovalAndAttributes)
{
    FakeFileSystem fs;
    fs.add(u"/a/x"_qs, false);
    fs.add(u"/ab"_qs, false);
    fs.add(u"/locked"_qs, false);
    fs.failRemove(u"/locked"_qs, OperationError::permissionDenied);
    fs.setAttributes({0640, u"ana"_qs, std::nullopt}, u"/ab"_qs);
    ASSERT_TRUE(fs.removeItem(u"/a/"_qs, {}));
    EXPECT_FALSE(fs.exists(u"/a"_qs));
    EXPECT_FALSE(fs.exists(u"/a/x"_qs));
    EXPECT_TRUE(fs.exists(u"/ab"_qs));
    EXPECT_EQ(fs.removeItem(u"/a"_qs, {}).error(), OperationError::sourceDisappeared);
    EXPECT_EQ(fs.removeItem(u"/locked"_qs, {}).error(), OperationError::permissionDenied);
    EXPECT_EQ(fs.permanentlyRemoved(), QStringList{u"/a/"_qs});
    EXPECT_EQ(fs.attributes(u"/ab"_qs, {}), (FileAttributes{0640, u"ana"_qs, std::nullopt}));
    EXPECT_EQ(fs.attributes(u"/locked"_qs, {}), FileAttributes{});
    EXPECT_EQ(changeError(fs.attributes(u"/a"_qs, {})), OperationError::sourceDisappeared);
}

TEST(FakeFileSystemTest, TheEntryHookMayCallBackIn)
{
    FakeFileSystem fs;
    fs.add(u"/x"_qs, false);
    int calls = 0;
    fs.setOnEntry([&] {
        ++calls;
        EXPECT_TRUE(fs.exists(u"/x"_qs));  // would deadlock if the hook ran under the lock
    });
    EXPECT_TRUE(fs.entry(u"/x"_qs, {}));
    EXPECT_EQ(calls, 1);
}

TEST(FakeFileSystemTest, AStoppedCallerChangesNothing)
{
    FakeFileSystem fs;
    fs.add(u"/s/f"_qs, false, 1);
    std::stop_source stopped;
    stopped.request_stop();
    const auto token = stopped.get_token();
    EXPECT_EQ(fs.copyItem(u"/s"_qs, u"/d"_qs, token).error(), ChangeFailure(Cancelled{}));
    EXPECT_EQ(fs.moveItem(u"/s"_qs, u"/d"_qs, token).error(), ChangeFailure(Cancelled{}));
    EXPECT_EQ(fs.trashItem(u"/s"_qs, token).error(), ChangeFailure(Cancelled{}));
    EXPECT_EQ(fs.createFile(u"/s/g"_qs, token).error(), ChangeFailure(Cancelled{}));
    EXPECT_EQ(fs.contents(u"/s"_qs, token).error(), ReadFailure(Cancelled{}));
    EXPECT_EQ(fs.entry(u"/s"_qs, token).error(), ReadFailure(Cancelled{}));
    EXPECT_EQ(fs.readTail(u"/s/f"_qs, 1, token).error(), ReadFailure(Cancelled{}));
    EXPECT_FALSE(fs.exists(u"/d"_qs));
    EXPECT_FALSE(fs.exists(u"/s/g"_qs));
    EXPECT_TRUE(fs.exists(u"/s/f"_qs));
    EXPECT_TRUE(fs.trashed().isEmpty());
}

TEST(FakeFileSystemTest, AStopDuringTheDelayEndsTheCallWithNothingChanged)
{
    // The delay is hours long: only the stop can end the wait. The hook tells when the worker has begun; the
    // copy is the next call the worker makes, so the stop lands inside its wait or before it, never after.
    FakeFileSystem fs;
    fs.add(u"/s/f"_qs, false, 1);
    fs.setDelay(std::chrono::hours(5));
    std::latch begun(1);
    fs.setOnEntry([&] { begun.count_down(); });
    std::stop_source stop;
    qv::Expected<void, ChangeFailure> copied;
    std::jthread worker([&] {
        (void)fs.entry(u"/s"_qs, {});
        copied = fs.copyItem(u"/s"_qs, u"/d"_qs, stop.get_token());
    });
    begun.wait();
    stop.request_stop();
    worker.join();
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), ChangeFailure(Cancelled{}));
    EXPECT_FALSE(fs.exists(u"/d"_qs));
    EXPECT_FALSE(fs.exists(u"/d/f"_qs));
}

}  // namespace
