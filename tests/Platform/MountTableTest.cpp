#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Platform/FileNameCodec.h"
#include "Platform/MountTable.h"

using qv::platform::MountEntry;
using qv::platform::MountTable;

namespace {

TEST(MountTableTest, RowsDecodeEscapesTypesAndFlags)
{
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
        "40 22 8:17 / /media/ana/My\\040Disk\\134x rw,nosuid master:3 - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 22 0:50 / /run/user/1000/quorvelle/phones/Quorvelle-P rw - fuse.quorvelle-phone quorvelle ro,user_id=0\n"
        "42 22 0:51 / /mnt/ro ro,relatime - tmpfs tmpfs rw\n"
        "garbage line\n"
        "43 22 x:y / /bad rw - ext4 /dev/x rw\n"
        "44 22 0:52 / /no/dash rw shared:9 ext4 /dev/x rw\n"
        "\n";
    struct Want {
        int id;
        const char* mountPoint;
        const char* source;
        const char* type;
        const char* subtype;
        bool readOnly;
        unsigned major;
        unsigned minor;
    };
    const std::vector<Want> want{
        {22, "/", "/dev/sda1", "ext4", "", false, 8, 1},
        {40, "/media/ana/My Disk\\x", "/dev/sdb1", "vfat", "", false, 8, 17},
        {41, "/run/user/1000/quorvelle/phones/Quorvelle-P", "quorvelle", "fuse", "quorvelle-phone", true, 0, 50},
        {42, "/mnt/ro", "tmpfs", "tmpfs", "", true, 0, 51},
    };
    const auto rows = MountTable::parse(text);
    ASSERT_EQ(rows.size(), qsizetype(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
        const MountEntry& r = rows[qsizetype(i)];
        const Want& w = want[i];
        EXPECT_EQ(r.mountId, w.id);
        EXPECT_EQ(r.mountPoint, QString::fromUtf8(w.mountPoint)) << w.id;
        EXPECT_EQ(r.source, QString::fromUtf8(w.source)) << w.id;
        EXPECT_EQ(r.type, QString::fromUtf8(w.type)) << w.id;
        EXPECT_EQ(r.subtype, QString::fromUtf8(w.subtype)) << w.id;
        EXPECT_EQ(r.readOnly, w.readOnly) << w.id;
        EXPECT_EQ(r.device, quint64(makedev(w.major, w.minor))) << w.id;
    }
    EXPECT_EQ(rows[2].fullType(), u"fuse.quorvelle-phone");
    EXPECT_EQ(rows[0].fullType(), u"ext4");
}

TEST(MountTableTest, ReadsAnInjectedFileAndThisProcesssTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mountinfo"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    f.close();
    const auto rows = MountTable::read(path);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1);
    EXPECT_EQ(rows->first().mountPoint, u"/");
    EXPECT_EQ(MountTable::read(dir.filePath(QStringLiteral("missing"))), std::nullopt);

    const auto own = MountTable::read();
    ASSERT_TRUE(own);
    EXPECT_TRUE(std::any_of(own->begin(), own->end(), [](const MountEntry& e) { return e.mountPoint == u"/"; }));
}

TEST(MountTableTest, TheWatcherWakesOnMountAndUnmount)
{
    // Mounting needs root and a mount namespace of our own, so nothing outside this process sees the tmpfs.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root (CI runs as root)";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    QTemporaryDir dir;
    const QByteArray target = qv::FileNameCodec::encode(dir.path());
    qv::platform::MountTableWatcher watcher;
    ASSERT_TRUE(watcher.isWatching());
    QSignalSpy spy(&watcher, &qv::platform::MountTableWatcher::changed);
    const auto mountedHere = [&](const QList<MountEntry>& rows) {
        return std::any_of(rows.begin(), rows.end(), [&](const MountEntry& e) { return e.mountPoint == dir.path(); });
    };

    ASSERT_EQ(::mount("tmpfs", target.constData(), "tmpfs", 0, "size=1m"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
    EXPECT_TRUE(mountedHere(spy.last().first().value<QList<MountEntry>>()));
    spy.clear();

    ASSERT_EQ(::umount(target.constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, 10000));
    EXPECT_FALSE(mountedHere(spy.last().first().value<QList<MountEntry>>()));
}

}  // namespace
