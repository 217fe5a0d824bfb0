// qvctl explorer drives-layout and eject, run as a program.
#include <gtest/gtest.h>

#include <vector>

#include <QDir>

#include "Common/Qvctl.h"
#include "Common/SystemBusTest.h"
#include "VolumeEjectionTestSupport.h"

namespace qv::explorerapp {
namespace {

using test::qvctl;

TEST(QvctlDrivesTest, layout)
{
    const auto r = qvctl({u"explorer"_qs, u"drives-layout"_qs, u"--width"_qs, u"656"_qs, u"--items"_qs, u"4"_qs});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"columns 2\n"
                     "header 16 16 624 22\n"
                     "tile 0 16 44 300 68\n"
                     "tile 1 328 44 300 68\n"
                     "tile 2 16 124 300 68\n"
                     "tile 3 328 124 300 68\n"
                     "height 220"_qs);
    const auto empty = qvctl({u"explorer"_qs, u"drives-layout"_qs, u"--items"_qs, u"0"_qs, u"--width"_qs, u"643"_qs,
                              u"--visible-height"_qs, u"480"_qs});
    EXPECT_EQ(empty.out, u"columns 1\nheader 16 16 611 22\nheight 480"_qs);
}

TEST(QvctlDrivesTest, wrongLines)
{
    const std::vector<QStringList> lines{
        {u"--width"_qs, u"656"_qs},
        {u"--items"_qs, u"3"_qs},
        {u"--width"_qs, u"-1"_qs, u"--items"_qs, u"3"_qs},
        {u"--width"_qs, u"656"_qs, u"--items"_qs, u"1e9"_qs},
        {u"--width"_qs, u"656"_qs, u"--items"_qs, u"2.5"_qs},
        {u"--width"_qs, u"656"_qs, u"--items"_qs, u"3"_qs, u"--visible-height"_qs},
        {u"--width"_qs, u"656"_qs, u"--items"_qs, u"3"_qs, u"--columns"_qs, u"3"_qs},
    };
    for (const QStringList& line : lines) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        EXPECT_EQ(qvctl(QStringList{u"explorer"_qs, u"drives-layout"_qs} + line).exitCode, 2);
    }
    EXPECT_EQ(qvctl({u"explorer"_qs, u"eject"_qs}).exitCode, 2);
    EXPECT_EQ(qvctl({u"explorer"_qs, u"eject"_qs, u"/a"_qs, u"/b"_qs}).exitCode, 2);
}

class QvctlEjectTest : public test::SystemBusTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        QString problem;
        ASSERT_TRUE(bench.start(&problem)) << problem.toStdString();
    }
    test::EjectionBench bench;
};

TEST_F(QvctlEjectTest, answers)
{
    const QString volume = bench.mountImage("Cartão de memória");
    if (volume.isEmpty())
        GTEST_SKIP() << "this kernel cannot mount an ext2 image";
    const QString drive = bench.addDrive("card", {{u"Ejectable"_qs, true}, {u"ConnectionBus"_qs, u"sdio"_qs}});
    const QString block = bench.addFileSystem("mmc1", drive, bench.deviceOf(volume), {volume});
    EXPECT_EQ(qvctl({u"explorer"_qs, u"eject"_qs, volume}).out, u"ok"_qs);
    EXPECT_EQ(bench.calls(block, "Unmount"), 1);
    EXPECT_EQ(bench.calls(drive, "Eject"), 1);

    // A mount point that vanished before the request.
    const QString gone = bench.root() + u"/sumiu"_qs;
    const auto vanished = qvctl({u"explorer"_qs, u"eject"_qs, gone});
    EXPECT_EQ(vanished.exitCode, 1);
    EXPECT_EQ(vanished.out, u"failed"_qs);

    // Without UDisks2 the card is only a loop device that the kernel calls fixed: refused as a window would.
    bench.stopUDisks();
    const auto missing = qvctl({u"explorer"_qs, u"eject"_qs, volume});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, u"refused"_qs);
}

TEST_F(QvctlEjectTest, refusesWhatAWindowRefusesAndTouchesNothing)
{
    const QString internal = bench.mountImage("Interno");
    const QString pen = bench.mountImage("PEN ção");
    if (internal.isEmpty() || pen.isEmpty())
        GTEST_SKIP() << "this kernel cannot mount an ext2 image";
    const QString disk = bench.addDrive("disk", {{u"ConnectionBus"_qs, u"sata"_qs}});
    const QString diskBlock = bench.addFileSystem("sda1", disk, bench.deviceOf(internal), {internal});
    const QString drive = bench.addDrive("pen", {{u"Ejectable"_qs, true}, {u"ConnectionBus"_qs, u"usb"_qs}});
    const QString block = bench.addFileSystem("sdb1", drive, bench.deviceOf(pen), {pen});
    ASSERT_TRUE(QDir().mkpath(pen + u"/pasta\nnova"_qs));
    struct Case {
        QString path;
        QString reason;
    };
    const std::vector<Case> cases{
        {u"/"_qs, u"/ is the boot volume, which is never ejected"_qs},
        {pen + u"/pasta\nnova"_qs, pen + u"/pasta\nnova is not the root of a volume"_qs},
        {internal, internal + u" is an internal disk, which is never ejected"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto r = qvctl({u"explorer"_qs, u"eject"_qs, c.path});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, u"refused"_qs);
        EXPECT_EQ(r.err, u"qvctl explorer eject: "_qs + c.reason + u'\n');
    }
    EXPECT_EQ(bench.calls(diskBlock, "Unmount"), 0);
    EXPECT_EQ(bench.calls(block, "Unmount"), 0);
    EXPECT_EQ(bench.calls(drive, "Eject"), 0);
    EXPECT_TRUE(bench.isMounted(internal));
}

}  // namespace
}  // namespace qv::explorerapp
