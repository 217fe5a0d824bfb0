// The trash rules on real folders and mount tables, and the trash records shared with another process: a qvctl
// child on this test's private bus and folders, run as nobody where a permission must stop it.
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "Common/Qvctl.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TrashAccessStore.h"
#include "ExplorerCore/TrashListing.h"
#include "ExplorerCore/TrashOriginsStore.h"
#include "ExplorerTestSupport.h"
#include "OffGuiThread.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QvTestPaths.h"

using namespace qv::explorer;

namespace {

constexpr uid_t kNobody = 65534;

using qv::explorer::test::s;

using qv::explorer::test::native;

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran runProgram(const QString& program, const QStringList& args, const QProcessEnvironment& environment)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(program, args);
    // The event loop turns meanwhile, so that announcements reach this process's stores.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60'000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::fromUtf8(p.readAllStandardError())};
}

Ran runQvctl(const QStringList& args, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    return runProgram(QVCTL_PATH, args, environment);
}

void makeFolder(const QString& path, mode_t mode = 0755, uid_t owner = 0)
{
    ASSERT_TRUE(QDir().mkpath(path)) << qPrintable(path);
    ASSERT_EQ(::chmod(native(path).constData(), mode), 0);
    ASSERT_EQ(::chown(native(path).constData(), owner, owner), 0);
}

void makeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
}

void makeLink(const QString& target, const QString& path)
{
    ASSERT_EQ(::symlink(native(target).constData(), native(path).constData()), 0) << qPrintable(path);
}

QStringList ids(const QList<FileEntry>& entries)
{
    QStringList out;
    for (const FileEntry& e : entries)
        out << e.id;
    return out;
}

// Volumes under /mnt (a mount parent), made and listed in a mount table of the test's own.
TEST(TrashFoldersTest, LinkedOrForeignVolumeTrashesAreNeitherListedNorEmptied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the fixture volumes belong in /mnt, which only root may write";
    QTemporaryDir mnt(s("/mnt/qv-trash-XXXXXX"));
    ASSERT_TRUE(mnt.isValid());
    const QString top = mnt.path();
    ASSERT_EQ(::chmod(native(top).constData(), 0755), 0);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString home = other.path() + s("/home");
    const QString userTrash = other.path() + s("/data/Trash/files");
    makeFolder(userTrash, 0700);
    makeFile(userTrash + s("/mine"));
    makeFolder(home + s("/files"));
    makeFile(home + s("/files/precious.txt"));

    // Each volume is one way a stick could lead the trash astray, or one of the two sound layouts.
    makeFolder(top + s("/own/.Trash-0/files"), 0700);
    makeFile(top + s("/own/.Trash-0/files/a"));
    makeFolder(top + s("/shared/.Trash"), 01777);
    makeFolder(top + s("/shared/.Trash/0/files"), 0700);
    makeFile(top + s("/shared/.Trash/0/files/b"));
    makeFolder(top + s("/linked"));
    makeLink(home, top + s("/linked/.Trash-0"));
    makeFolder(top + s("/foreign/.Trash-0/files"), 0700, kNobody);
    makeFolder(top + s("/foreign/.Trash-0"), 0700, kNobody);
    makeFolder(top + s("/linkedFiles/.Trash-0"), 0700);
    makeLink(home + s("/files"), top + s("/linkedFiles/.Trash-0/files"));
    makeFolder(top + s("/notSticky/.Trash/0/files"), 0700);
    makeFolder(top + s("/sharedLinked/.Trash"), 01777);
    makeLink(home, top + s("/sharedLinked/.Trash/0"));
    makeFolder(top + s("/readOnly/.Trash-0/files"), 0700);

    QFile table(other.path() + s("/mountinfo"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    int id = 100;
    for (const char* volume : {"own", "shared", "linked", "foreign", "linkedFiles", "notSticky", "sharedLinked"})
        table.write(QStringLiteral("%1 1 8:1 / %2/%3 rw,relatime shared:1 - ext4 /dev/sdz1 rw\n")
                        .arg(id++)
                        .arg(top, s(volume))
                        .toUtf8());
    table.write(QStringLiteral("%1 1 8:2 / %2/readOnly ro,relatime - ext4 /dev/sdz2 ro\n").arg(id).arg(top).toUtf8());
    table.close();

    const PlatformPaths paths(
        PlatformPaths::Folders{home, other.path() + s("/data"), std::nullopt, std::nullopt, QString(), std::nullopt});
    const QStringList candidates =
        TrashAccess::volumeTrashes(TrashAccess::mountedVolumes(table.fileName(), paths), 0, other.path() + s("/data"));
    EXPECT_EQ(candidates.size(), 14);
    const QStringList kept = TrashAccess::mountedVolumeTrashes(table.fileName(), 0, paths);
    EXPECT_EQ(kept, (QStringList{top + s("/own/.Trash-0/files"), top + s("/shared/.Trash/0/files")}));

    const DiskFileSystem fs;
    const auto added = TrashAccess::listedVolumeTrashes(userTrash, userTrash, true, candidates);
    std::optional<QList<FileEntry>> listed;
    std::thread([&] {
        const auto result = TrashListing::contents(
            userTrash, TrashAccess::listedVolumeTrashes(userTrash, userTrash, true, kept), fs, {});
        if (result)
            listed = *result;
    }).join();
    ASSERT_TRUE(listed);
    EXPECT_EQ(ids(*listed), (QStringList{userTrash + s("/mine"), top + s("/own/.Trash-0/files/a"),
                                         top + s("/shared/.Trash/0/files/b")}));
    const QStringList emptied = TrashAccess::emptyingScope(userTrash, userTrash, kept, true);
    for (const QString& folder : emptied) {
        EXPECT_FALSE(folder.contains(u"linked", Qt::CaseInsensitive)) << qPrintable(folder);
        EXPECT_FALSE(folder.contains(u"foreign")) << qPrintable(folder);
    }
    EXPECT_TRUE(added.contains(top + s("/linked/.Trash-0/files"))) << "the unchecked rule alone would list it";

    const Ran printed = runQvctl({s("explorer"), s("trash"), s("folders"), s("--mountinfo"), table.fileName(),
                                  s("--uid"), s("0"), s("--checked")});
    EXPECT_EQ(printed.exitCode, 0) << qPrintable(printed.err);
    EXPECT_EQ(printed.out, kept.join(u'\n'));
}

TEST(TrashScenarioTest, PutBackListingAndOriginsRunOverTheInMemoryFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile scenario(dir.path() + s("/scenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"entries": [{"path": "/T/files/a"}, {"path": "/home/u", "dir": true}, {"path": "/V/files/b"}],
        "fail": {"enumerate": {"/V/files": "permissionDenied"}},
        "calls": [{"call": "originsRecord", "pairs": [{"original": "/home/u/a", "inTrash": "/T/files/a"}]},
                  {"call": "originsRestorable", "paths": ["/T/files/x", "/T/files/a/"]},
                  {"call": "restore", "stopBefore": 1, "pairs": [{"original": "/home/u/a", "inTrash": "/T/files/a"},
                                                                 {"original": "/home/u/b", "inTrash": "/V/files/b"}]},
                  {"call": "trashListing", "path": "/home/u", "adding": ["/V/files", "/T/files"]}]})");
    scenario.close();
    const Ran ran = runQvctl({s("explorer"), s("scenario"), scenario.fileName()});
    EXPECT_EQ(ran.exitCode, 0) << qPrintable(ran.err);
    EXPECT_EQ(ran.out.split(u'\n'),
              (QStringList{
                  s(R"({"call":"originsRecord","result":{"pairs":[{"inTrash":"/T/files/a","original":"/home/u/a"}]}})"),
                  s(R"({"call":"originsRestorable","result":[{"inTrash":"/T/files/a/","original":"/home/u/a"}]})"),
                  s(R"({"call":"restore","result":{"outcomes":[{"destination":"/home/u/a","error":null,)"
                    R"("overwrote":false,"source":"/T/files/a","wasSkipped":false},{"destination":null,)"
                    R"("error":"cancelled","overwrote":false,"source":"/V/files/b","wasSkipped":false}]}})"),
                  s(R"({"call":"trashListing","result":["/home/u/a"]})")}));
}

class TrashProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << qPrintable(problem);
        for (const char* folder : {"config", "data", "home"})
            ASSERT_TRUE(QDir(root()).mkpath(s(folder)));
        makeFolder(root() + s("/runtime"), 0700);
        qputenv("XDG_CONFIG_HOME", native(root() + s("/config")));
        qputenv("XDG_DATA_HOME", native(root() + s("/data")));
        qputenv("XDG_RUNTIME_DIR", native(root() + s("/runtime")));
        qputenv("HOME", native(root() + s("/home")));
        ASSERT_TRUE(qv::SessionKeychain::rotate());
    }

    QString root() const { return m_root.path(); }

    QTemporaryDir m_root;
};

TEST_F(TrashProcessTest, OriginsWrittenHereAreReadThereAndTheOtherWayRound)
{
    TrashOriginsStore store(qv::RerurSettings::sharedPreferences());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.settled().isFinished(); }, 5000));
    store.record({TrashedItem{s("/home/u/a"), s("/home/u/.local/share/Trash/files/a")}});
    const auto written = store.settled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.isFinished(); }, 5000));
    EXPECT_EQ(runQvctl({s("explorer"), s("trash"), s("origins")}).out,
              s(R"({"pairs":[{"inTrash":"/home/u/.local/share/Trash/files/a","original":"/home/u/a"}]})"));

    const Ran put = runQvctl({s("prefs"), s("put"), s("explorer.trash.origins"),
                              s(R"({"pairs":[{"inTrash":"/T/files/x","original":"/x"}]})")});
    ASSERT_EQ(put.exitCode, 0) << qPrintable(put.err);
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.origins().origin(s("/T/files/x")).has_value(); }, 10'000));
    EXPECT_EQ(store.origins().count(), 1);

    ASSERT_EQ(runQvctl({s("prefs"), s("put"), s("explorer.trash.origins"), s(R"({"pairs":7})")}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isFollowing(); }, 10'000));
    EXPECT_EQ(store.origins().count(), 1);
}

TEST_F(TrashProcessTest, AProbeThereSetsTheStatusHereAndAnUnreadableRecordMakesItUnknown)
{
    makeFolder(root() + s("/data/Trash/files"), 0700);
    TrashAccessStore store(std::nullopt, qv::RerurSettings::sharedPreferences());
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.settled().isFinished(); }, 5000));
    EXPECT_EQ(store.status(), TrashAccessStatus::unknown);
    const Ran probe = runQvctl({s("explorer"), s("trash"), s("probe")});
    ASSERT_EQ(probe.exitCode, 0) << qPrintable(probe.err);
    EXPECT_EQ(probe.out, s("granted"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.status() == TrashAccessStatus::granted; }, 10'000));
    ASSERT_EQ(runQvctl({s("prefs"), s("put"), s("explorer.trash.access"), s("null")}).exitCode, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.status() == TrashAccessStatus::unknown; }, 10'000));
}

// Root reads every folder, so the probe runs as nobody, in folders and a settings domain of nobody's own.
TEST_F(TrashProcessTest, AProbeOfAnUnprivilegedUserOnAnUnreadableTrashTurnsGrantedIntoDeniedOnce)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program = QVCTL_PATH;
    QStringList prefix;
    const bool asRoot = ::geteuid() == 0;
    const uid_t owner = asRoot ? kNobody : ::geteuid();
    const QString base = root() + s("/nobody");
    const QString trash = base + s("/data/Trash/files");
    if (asRoot) {
        ASSERT_EQ(::chmod(native(root()).constData(), 0711), 0);
        makeFolder(base + s("/bin"));
        program = qv::test::qvctlIn(base + s("/bin"));
        ASSERT_FALSE(program.isEmpty());
        prefix = {s("--reuid=65534"), s("--regid=65534"), s("--clear-groups"), program};
        program = s("setpriv");
    }
    ASSERT_EQ(::chmod(native(base).constData(), 0755), 0);
    for (const char* folder : {"/config", "/runtime", "/home", "/data", "/data/Trash", "/data/Trash/files"})
        makeFolder(base + s(folder), 0700, owner);
    environment.insert(s("XDG_CONFIG_HOME"), base + s("/config"));
    environment.insert(s("XDG_RUNTIME_DIR"), base + s("/runtime"));
    environment.insert(s("XDG_DATA_HOME"), base + s("/data"));
    environment.insert(s("HOME"), base + s("/home"));
    const auto subject = [&](const char* verb) {
        const Ran run = runProgram(program, prefix + QStringList{s("explorer"), s("trash"), s(verb)}, environment);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        return run.out;
    };

    EXPECT_EQ(subject("probe"), s("granted"));
    EXPECT_TRUE(subject("access").contains(u"\"granted\":true"));

    ASSERT_EQ(::chmod(native(trash).constData(), 0), 0);
    EXPECT_EQ(subject("probe"), s("denied"));
    const QString denied = subject("access");
    EXPECT_TRUE(denied.contains(u"\"granted\":false")) << qPrintable(denied);
    EXPECT_EQ(subject("probe"), s("denied"));
    EXPECT_EQ(subject("access"), denied) << "a probe that changes nothing writes nothing";

    ASSERT_EQ(::rmdir(native(trash).constData()), 0);
    EXPECT_EQ(subject("probe"), s("denied"));
    EXPECT_EQ(subject("access"), denied) << "a missing trash concludes nothing";
}

}  // namespace
