// Put back, the trash listing, the origins record and the trash folder rules as values and pure functions.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/RestoreOperation.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashListing.h"
#include "ExplorerCore/TrashOrigins.h"
#include "ExplorerTestSupport.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Settings/RecordCoding.h"

using namespace qv::explorer;

namespace {

using qv::explorer::test::s;

using qv::explorer::test::list;

std::shared_ptr<const FileSystemService> borrowed(const FileSystemService& fs)
{
    return {&fs, [](const FileSystemService*) {}};
}

// A gateway whose move reports a failure, after carrying it out or not: a move that lands regardless of what
// the system answered must still count as done.
class FailingMoves final : public FileSystemService {
public:
    FailingMoves(FakeFileSystem& inner, bool carriesOut) : m_inner(inner), m_carriesOut(carriesOut) {}

    qv::Expected<QList<FileEntry>, ReadFailure> contents(const QString& f, std::stop_token t) const override
    {
        return m_inner.contents(f, t);
    }
    qv::Expected<FileEntry, ReadFailure> entry(const QString& p, std::stop_token t) const override
    {
        return m_inner.entry(p, t);
    }
    QList<FileEntry> volumes(std::stop_token t) const override { return m_inner.volumes(t); }
    QList<FileEntry> homeDirectories(std::stop_token t) const override { return m_inner.homeDirectories(t); }
    std::optional<qint64> freeSpace(const QString& p, std::stop_token t) const override
    {
        return m_inner.freeSpace(p, t);
    }
    std::optional<QString> volumeIdentifier(const QString& p, std::stop_token t) const override
    {
        return m_inner.volumeIdentifier(p, t);
    }
    qv::Expected<void, ChangeFailure> copyItem(const QString& a, const QString& b, std::stop_token t) const override
    {
        return m_inner.copyItem(a, b, t);
    }
    qv::Expected<void, ChangeFailure> moveItem(const QString& a, const QString& b, std::stop_token t) const override
    {
        if (m_carriesOut)
            (void)m_inner.moveItem(a, b, t);
        return qv::Unexpected(ChangeFailure(OperationError::unknown));
    }
    qv::Expected<void, OperationError> removeItem(const QString& p, std::stop_token t) const override
    {
        return m_inner.removeItem(p, t);
    }
    qv::Expected<QString, ChangeFailure> trashItem(const QString& p, std::stop_token t) const override
    {
        return m_inner.trashItem(p, t);
    }
    qv::Expected<void, ChangeFailure> createDirectory(const QString& p, std::stop_token t) const override
    {
        return m_inner.createDirectory(p, t);
    }
    qv::Expected<void, ChangeFailure> createFile(const QString& p, std::stop_token t) const override
    {
        return m_inner.createFile(p, t);
    }
    qv::Expected<void, ChangeFailure> write(const QByteArray& b, const QString& p, std::stop_token t) const override
    {
        return m_inner.write(b, p, t);
    }
    bool verify(const QString& a, const QString& b, std::stop_token t) const override
    {
        return m_inner.verify(a, b, t);
    }

private:
    FakeFileSystem& m_inner;
    bool m_carriesOut;
};

ItemOutcome done(const char* inTrash, const char* original)
{
    return ItemOutcome{s(inTrash), s(original), std::nullopt};
}

ItemOutcome failed(const char* inTrash, OperationError error)
{
    return ItemOutcome{s(inTrash), std::nullopt, error};
}

TEST(RestoreOperationTest, PutsBackOnlyWhereNothingStandsAndNeverCreatesOrReplaces)
{
    struct Case {
        const char* name;
        std::function<void(FakeFileSystem&)> setUp;
        bool moveFails = false;
        bool moveLands = false;
        ItemOutcome want;
        QStringList present;
        QStringList absent;
    };
    const std::vector<Case> cases{
        {"free place", [](FakeFileSystem&) {}, false, false, done("/t/files/a.txt", "/home/u/a.txt"),
         list({"/home/u/a.txt"}), list({"/t/files/a.txt"})},
        {"place taken by a new file",
         [](FakeFileSystem& fs) { fs.add(s("/home/u/a.txt"), false, 7); },
         false,
         false,
         failed("/t/files/a.txt", OperationError::destinationExists),
         list({"/home/u/a.txt", "/t/files/a.txt"}),
         {}},
        {"item emptied from the trash meanwhile",
         [](FakeFileSystem& fs) { ASSERT_TRUE(fs.removeItem(s("/t/files/a.txt"), {})); },
         false,
         false,
         failed("/t/files/a.txt", OperationError::sourceDisappeared),
         {},
         list({"/home/u/a.txt"})},
        {"move fails but landed", [](FakeFileSystem&) {}, true, true, done("/t/files/a.txt", "/home/u/a.txt"),
         list({"/home/u/a.txt"}), list({"/t/files/a.txt"})},
        {"move fails and did not land", [](FakeFileSystem&) {}, true, false,
         failed("/t/files/a.txt", OperationError::unknown), list({"/t/files/a.txt"}), list({"/home/u/a.txt"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileSystem fs;
        fs.add(s("/home/u"), true);
        fs.add(s("/t/files/a.txt"), false, 3);
        c.setUp(fs);
        FailingMoves failing(fs, c.moveLands);
        RestoreOperation operation({TrashedItem{s("/home/u/a.txt"), s("/t/files/a.txt")}},
                                   c.moveFails ? borrowed(failing) : borrowed(fs));
        const OperationReport report = operation.run({}, {});
        ASSERT_EQ(report.outcomes.size(), 1);
        EXPECT_EQ(report.outcomes[0], c.want);
        for (const QString& p : c.present)
            EXPECT_TRUE(fs.exists(p)) << qPrintable(p);
        for (const QString& p : c.absent)
            EXPECT_FALSE(fs.exists(p)) << qPrintable(p);
    }
}

TEST(RestoreOperationTest, ReportsEveryPairInOrderWithProgressAndStopsBeforeAPair)
{
    FakeFileSystem fs;
    fs.add(s("/t/files/a"), false, 1);
    fs.add(s("/t/files/b"), false, 1);
    fs.add(s("/home/u"), true);
    const QList<TrashedItem> items{{s("/home/u/a"), s("/t/files/a")}, {s("/home/u/b"), s("/t/files/b")}};
    RestoreOperation operation(items, borrowed(fs));
    EXPECT_EQ(operation.title(), s("explorer.operation.restore"));
    std::stop_source stop;
    QList<OperationProgress> steps;
    const OperationReport report = operation.run(
        [&](const OperationProgress& p) {
            steps.append(p);
            if (p.completedItems == 1)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(steps, (QList<OperationProgress>{{0, 2, 0, 0, s("a"), false}, {1, 2, 0, 0, s("a"), false}}));
    EXPECT_EQ(report.outcomes,
              (QList<ItemOutcome>{done("/t/files/a", "/home/u/a"), failed("/t/files/b", OperationError::cancelled)}));
    EXPECT_TRUE(fs.exists(s("/t/files/b")));

    RestoreOperation none({}, borrowed(fs));
    int reported = 0;
    EXPECT_TRUE(none.run([&](const OperationProgress&) { ++reported; }, {}).outcomes.isEmpty());
    EXPECT_EQ(reported, 0);
}

TEST(RestoreOperationTest, OnDiskAFolderOfOriginThatWasDeletedIsNotMadeAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(s("trash/files")));
    QFile item(dir.path() + s("/trash/files/a.txt"));
    ASSERT_TRUE(item.open(QIODevice::WriteOnly));
    item.close();
    const DiskFileSystem fs;
    RestoreOperation operation({TrashedItem{dir.path() + s("/gone/a.txt"), item.fileName()}}, borrowed(fs));
    OperationReport report;
    std::thread([&] { report = operation.run({}, {}); }).join();
    ASSERT_EQ(report.outcomes.size(), 1);
    EXPECT_EQ(report.outcomes[0].error, OperationError::sourceDisappeared);
    EXPECT_TRUE(QFile::exists(item.fileName()));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + s("/gone")));
}

TEST(TrashListingTest, ListsTheTrashThenEachReadableExtraFolder)
{
    FakeFileSystem fs;
    fs.add(s("/home/u/.local/share/Trash/files/a"), false);
    fs.add(s("/media/u/S/.Trash-0/files/b"), false);
    fs.add(s("/media/u/S/.Trash-0/files/a"), false);
    fs.add(s("/media/u/T/.Trash-0/files/c"), false);
    fs.failEnumerate(s("/media/u/T/.Trash-0/files"), FileSystemError::permissionDenied);
    const QString user = s("/home/u/.local/share/Trash/files");
    const QStringList extra = list({"/media/u/T/.Trash-0/files", "/media/u/S/.Trash-0/files", "/nowhere"});
    const auto listed = TrashListing::contents(user, extra, fs, {});
    ASSERT_TRUE(listed);
    QStringList ids;
    for (const FileEntry& e : *listed)
        ids << e.id;
    EXPECT_EQ(ids, list({"/home/u/.local/share/Trash/files/a", "/media/u/S/.Trash-0/files/a",
                         "/media/u/S/.Trash-0/files/b"}));

    fs.failEnumerate(user, FileSystemError::permissionDenied);
    EXPECT_EQ(TrashListing::contents(user, list({"/media/u/S/.Trash-0/files"}), fs, {}).error(),
              ReadFailure(FileSystemError::permissionDenied));

    std::stop_source stop;
    stop.request_stop();
    fs.add(s("/other/x"), false);
    EXPECT_EQ(TrashListing::contents(s("/other"), extra, fs, stop.get_token()).error(), ReadFailure(Cancelled{}));
}

TrashedItem pair(const char* original, const char* inTrash)
{
    return TrashedItem{s(original), s(inTrash)};
}

TEST(TrashOriginsTest, RecordLookUpForgetAndPrune)
{
    TrashOrigins origins;
    origins.record({pair("/home/u/a.txt", "/home/u/.local/share/Trash/files/a.txt")});
    for (const char* asked : {"/home/u/.local/share/Trash/files/a.txt", "/home/u/.local/share/Trash/files/a.txt/"})
        EXPECT_EQ(origins.origin(s(asked)), s("/home/u/a.txt")) << asked;

    origins.record({pair("/x/first", "/T/files/k"), pair("/x/other", "/T/files/o"), pair("/x/second/", "/T/files/k")});
    EXPECT_EQ(origins.origin(s("/T/files/k")), s("/x/second"));
    EXPECT_EQ(origins.pairs().last(), (TrashOrigins::Pair{s("/T/files/k"), s("/x/second")}));
    EXPECT_EQ(origins.count(), 3);

    EXPECT_FALSE(origins.canRestore({}));
    EXPECT_FALSE(origins.canRestore(list({"/T/files/none"})));
    EXPECT_TRUE(origins.canRestore(list({"/T/files/none", "/T/files/o/"})));
    EXPECT_EQ(origins.restorable(list({"/T/files/none", "/T/files/o/"})),
              (QList<TrashedItem>{pair("/x/other", "/T/files/o/")}));

    origins.forget(list({"/T/files/o/", "/T/files/none"}));
    EXPECT_EQ(origins.origin(s("/T/files/o")), std::nullopt);
    EXPECT_EQ(origins.count(), 2);

    struct Case {
        const char* name;
        QStringList keeping;
        std::optional<QStringList> within;
        QStringList left;
    };
    const std::vector<Case> cases{
        {"nothing kept within the user trash",
         {},
         list({"/home/u/.local/share/Trash/files"}),
         list({"/T/files/k", "/V/files/b"})},
        {"one kept within the user trash", list({"/home/u/.local/share/Trash/files/b"}),
         list({"/home/u/.local/share/Trash/files/"}),
         list({"/home/u/.local/share/Trash/files/b", "/T/files/k", "/V/files/b"})},
        {"the root folder itself stays",
         {},
         list({"/T/files/k"}),
         list(
             {"/home/u/.local/share/Trash/files/a", "/home/u/.local/share/Trash/files/b", "/T/files/k", "/V/files/b"})},
        {"keeping outside every folder changes nothing", list({"/V/files/b"}), list({"/T/files"}),
         list({"/home/u/.local/share/Trash/files/a", "/home/u/.local/share/Trash/files/b", "/V/files/b"})},
        {"keeping alone", list({"/V/files/b", "/nowhere"}), std::nullopt, list({"/V/files/b"})},
        {"keeping nothing", {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashOrigins p;
        p.record({pair("/home/u/a", "/home/u/.local/share/Trash/files/a"),
                  pair("/home/u/b", "/home/u/.local/share/Trash/files/b"), pair("/x/k", "/T/files/k"),
                  pair("/y/b", "/V/files/b")});
        c.within ? p.prune(c.keeping, *c.within) : p.prune(c.keeping);
        QStringList left;
        for (const auto& kept : p.pairs())
            left << kept.inTrash;
        EXPECT_EQ(left, c.left);
    }
    origins.removeAll();
    EXPECT_EQ(origins.count(), 0);
}

TEST(TrashOriginsTest, KeepsTheNewestThousandPairs)
{
    const auto numbered = [](int from, int to) {
        QList<TrashedItem> items;
        for (int i = from; i < to; ++i)
            items.append(TrashedItem{QStringLiteral("/o/%1").arg(i), QStringLiteral("/T/files/%1").arg(i)});
        return items;
    };
    TrashOrigins one;
    one.record(numbered(0, 1001));
    ASSERT_EQ(one.count(), TrashOrigins::limit);
    EXPECT_EQ(one.pairs().first().inTrash, s("/T/files/1"));
    EXPECT_EQ(one.pairs().last().inTrash, s("/T/files/1000"));

    TrashOrigins full;
    full.record(numbered(0, 1000));
    full.record(numbered(5000, 5001));
    ASSERT_EQ(full.count(), TrashOrigins::limit);
    EXPECT_EQ(full.origin(s("/T/files/0")), std::nullopt);
    EXPECT_EQ(full.pairs().last().original, s("/o/5000"));
}

TEST(TrashOriginsTest, StoredFormIsStrict)
{
    TrashOrigins origins;
    origins.record({pair("/home/u/a.txt", "/T/files/a.txt")});
    EXPECT_EQ(qv::RecordCoding::encode(origins).value(),
              QByteArray(R"({"pairs":[{"inTrash":"/T/files/a.txt","original":"/home/u/a.txt"}]})"));
    EXPECT_EQ(qv::RecordCoding::decode<TrashOrigins>(qv::RecordCoding::encode(origins).value()), origins);
    for (const char* bad : {R"({})", R"({"pairs":{}})", R"({"pairs":[{"inTrash":"/a"}]})",
                            R"({"pairs":[{"inTrash":"/a","original":3}]})", R"({"pairs":[7]})", "[]", "null", "{"})
        EXPECT_EQ(qv::RecordCoding::decode<TrashOrigins>(QByteArray(bad)), std::nullopt) << bad;
    EXPECT_EQ(qv::RecordCoding::decode<TrashOrigins>(QByteArray(R"({"pairs":[]})")), TrashOrigins());
}

TEST(TrashAccessTest, VolumeTrashFoldersFollowTheMountTable)
{
    using V = TrashAccess::MountedVolume;
    const QList<V> volumes{
        {s("/"), true, false, true},
        {s("/home"), true, false, false},
        {s("/media/u/Backup"), true, false, true},
        {s("/media/u/Backup/"), true, true, true},
        {s("/media/u/Disc"), true, true, true},
        {s("/mnt/share"), false, false, true},
        {s("/proc"), true, false, false},
        {s("/run/media/u/Stick"), true, false, true},
    };
    EXPECT_EQ(TrashAccess::volumeTrashes(volumes, 1000, s("/home/u/.local/share")),
              list({"/.Trash/1000/files", "/.Trash-1000/files", "/media/u/Backup/.Trash/1000/files",
                    "/media/u/Backup/.Trash-1000/files", "/run/media/u/Stick/.Trash/1000/files",
                    "/run/media/u/Stick/.Trash-1000/files"}));
    // With the data folder on the root volume, the root contributes nothing.
    EXPECT_EQ(TrashAccess::volumeTrashes(volumes.mid(0, 1), 0, s("/root/.local/share")), QStringList());
}

TEST(TrashAccessTest, FolderRules)
{
    const std::optional<QString> user = s("/home/u/.local/share/Trash/files");
    struct RootCase {
        const char* item;
        std::optional<QString> root;
    };
    const std::vector<RootCase> roots{
        {"/media/u/B/.Trash-1000/files/Photos/a.jpg", s("/media/u/B/.Trash-1000/files")},
        {"/media/u/B/.Trash/1000/files/a.jpg", s("/media/u/B/.Trash/1000/files")},
        {"/media/u/B/.Trash/1000/files", s("/media/u/B/.Trash/1000/files")},
        {"/media/u/B/.Trash-1000", std::nullopt},
        {"/media/u/B/.Trash/x/files/a", std::nullopt},
        {"/media/u/B/.Trash-x/files/a", std::nullopt},
        {"/home/u/.local/share/Trash/files/a/b", user},
        {"/home/u/.local/share/Trash/files/", user},
        {"/home/u/Documents/a.txt", std::nullopt},
    };
    for (const RootCase& c : roots)
        EXPECT_EQ(TrashAccess::root(s(c.item), user), c.root) << c.item;

    struct NameCase {
        const char* item;
        std::optional<QString> name;
    };
    const std::vector<NameCase> names{
        {"/media/u/Backup/.Trash-1000/files/a.jpg", s("Backup")},
        {"/media/u/Backup/.Trash/1000/files/a.jpg/", s("Backup")},
        {"/media/u/Backup/.Trash-1000/files/Photos/a.jpg", std::nullopt},
        {"/media/u/Backup/.Trash-1000/files", std::nullopt},
        {"/.Trash-1000/files/a", std::nullopt},
        {"/home/u/.local/share/Trash/files/a", std::nullopt},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(TrashAccess::volumeName(s(c.item)), c.name) << c.item;

    const QStringList volumes = list({"/media/u/A/.Trash-1000/files", "/media/u/B/.Trash-1000/files"});
    EXPECT_EQ(TrashAccess::emptyingScope(*user, user, volumes, true), QStringList{*user} + volumes);
    EXPECT_EQ(TrashAccess::emptyingScope(*user, user, volumes, false), QStringList{*user});
    EXPECT_EQ(TrashAccess::emptyingScope(volumes[0], user, volumes, true), volumes.mid(0, 1));
    EXPECT_EQ(TrashAccess::emptyingScope(*user, std::nullopt, volumes, true), QStringList{*user});
    EXPECT_EQ(TrashAccess::listedVolumeTrashes(*user + u'/', user, true, volumes), volumes);
    EXPECT_EQ(TrashAccess::listedVolumeTrashes(*user, user, false, volumes), QStringList());
    EXPECT_EQ(TrashAccess::listedVolumeTrashes(volumes[1], user, true, volumes), QStringList());

    EXPECT_TRUE(TrashAccess::isInside(*user, user));
    EXPECT_FALSE(TrashAccess::isInside(*user + s("x"), user));
    EXPECT_FALSE(TrashAccess::isInside(*user, std::nullopt));
    EXPECT_TRUE(TrashAccess::needsFullDiskAccess(FileSystemError::permissionDenied, *user + s("/a"), user));
    EXPECT_FALSE(TrashAccess::needsFullDiskAccess(FileSystemError::permissionDenied, s("/home/u"), user));
    EXPECT_FALSE(TrashAccess::needsFullDiskAccess(FileSystemError::notFound, *user, user));
    EXPECT_FALSE(TrashAccess::needsFullDiskAccess(FileSystemError::permissionDenied, *user, std::nullopt));
    EXPECT_EQ(TrashAccess::status(std::nullopt), TrashAccessStatus::granted);
    EXPECT_EQ(TrashAccess::status(FileSystemError::permissionDenied), TrashAccessStatus::denied);
    EXPECT_EQ(TrashAccess::status(FileSystemError::notFound), std::nullopt);
    EXPECT_EQ(TrashAccess::status(FileSystemError::notADirectory), std::nullopt);
    EXPECT_EQ(probeGranted(TrashAccessStatus::unknown), std::nullopt);
    EXPECT_EQ(probeGranted(TrashAccessStatus::denied), false);
}

TEST(TrashAccessTest, ContentIsAnythingButDesktopServicesLeftovers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const char* folder : {"empty", "dsstore", "hidden", "plain"})
        ASSERT_TRUE(QDir(root).mkdir(s(folder)));
    for (const char* file : {"dsstore/.DS_Store", "hidden/.x", "plain/a"}) {
        QFile f(root + u'/' + s(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::symlink("plain", qv::FileNameCodec::encode(QString(root + s("/linked"))).constData()), 0);
    struct Case {
        const char* folder;
        bool content;
    };
    for (const Case& c : {Case{"empty", false}, Case{"dsstore", false}, Case{"hidden", true}, Case{"plain", true},
                          Case{"linked", false}, Case{"missing", false}})
        EXPECT_EQ(TrashAccess::hasContent(root + u'/' + s(c.folder)), c.content) << c.folder;
    EXPECT_TRUE(TrashAccess::hasContent(QStringList{root + s("/empty"), root + s("/hidden")}));
    EXPECT_FALSE(TrashAccess::hasContent(QStringList{}));
    EXPECT_FALSE(TrashAccess::isContent(s(".DS_Store")));
    EXPECT_TRUE(TrashAccess::isContent(s(".ds_store")));
}

}  // namespace
