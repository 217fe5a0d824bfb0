// Journeys through the drives page and the volumes: the built explorer with the tests' UDisks2 on a private system
// bus and ext2 images on loop devices, mounted under /mnt in the test's own mount namespace (root, as in CI), which
// the explorer inherits.
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "Common/SystemBusTest.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"
#include "VolumeEjectionTestSupport.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

/// The explorer in the bench's mount namespace, with a private tmpfs over /mnt for the volumes, so that they are
/// shown where removable volumes are and nothing of the machine's own /mnt is touched.
class ExplorerDrivesJourney : public qv::test::SystemBusTest {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to mount (CI runs as root)";
        ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
        QString problem;
        ASSERT_TRUE(bench.start(&problem)) << problem.toStdString();
        ASSERT_EQ(bench.mountTmpfs("mnt", QStringLiteral("/mnt")), QStringLiteral("/mnt"));
        ASSERT_TRUE(bench.isMounted(QStringLiteral("/mnt")));
    }

    /// Starts the explorer at `folder` and waits for its window, titled `title`.
    void open(const QString& folder, const QString& title)
    {
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem().toStdString();
        window = journey.waitForWindow(title);
        ASSERT_FALSE(window.isNull()) << journey.describe();
    }

    /// An ext2 image mounted at `point`, or the test stops: this kernel mounts none.
    QString mountImage(const char* name, const QString& point)
    {
        const QString mounted = bench.mountImage(name, point);
        EXPECT_EQ(mounted, point) << "this kernel cannot mount an ext2 image";
        return mounted;
    }

    struct Pen {
        QString mount;
        QString drive;
        QString block;
    };
    /// A removable USB volume whose Unmount and Eject happen for real, mounted at a name with an accent; its mount is
    /// empty when the test stops (no ext2 mount here, or a failed expectation).
    Pen ejectablePen()
    {
        Pen pen{mountImage("PEN", QStringLiteral("/mnt/PEN ção")), {}, {}};
        if (pen.mount.isEmpty())
            return pen;
        pen.drive = bench.addDrive(
            "pen", {{QStringLiteral("Ejectable"), true}, {QStringLiteral("ConnectionBus"), QStringLiteral("usb")}});
        pen.block = bench.addFileSystem("sdb1", pen.drive, bench.deviceOf(pen.mount), {pen.mount});
        if (!bench.unmountsForReal(pen.block, pen.mount)) {
            ADD_FAILURE() << "the bench cannot unmount " << pen.mount.toStdString();
            pen.mount.clear();
        }
        return pen;
    }

    /// The free space the explorer shows for a volume, as its status line words it.
    static QString freeText(const QString& folder)
    {
        struct statvfs volume {};
        if (::statvfs(FileNameCodec::encode(folder).constData(), &volume) != 0)
            return {};
        const qint64 free = qint64(volume.f_bavail) * qint64(volume.f_frsize);
        // In the locale of the window's texts, as the explorer takes it.
        const QLocale locale = L::locale();
        return L::string(QStringLiteral("explorer.status.free"), locale.bcp47Name())
            .arg(explorer::ByteCountText::text(free, locale));
    }

    /// From now on, a popup menu's showing is recorded: `shownMenu` finds it.
    void recordEvents() { menus.emplace(journey); }
    /// The popup menu that showed last since `recordEvents`, or null.
    Accessible shownMenu() const { return menus ? menus->shown() : Accessible(); }

    qv::test::EjectionBench bench;
    qv::test::Journey journey;
    Accessible window;
    // Gone before the journey it records.
    std::optional<qv::explorerapp::journey::PopupMenuWatch> menus;
};

// The user opens This computer from the tree, opens a removable volume's menu on its tile, reads Eject there,
// chooses it, and the volume is unmounted and ejected and its tile goes.
TEST_F(ExplorerDrivesJourney, anEjectableVolumesTileOffersEjectAndEjectingTakesTheTileAway)
{
    const auto [pen, drive, block] = ejectablePen();
    if (pen.isEmpty())
        return;
    open(journey.home(), QStringLiteral("home"));
    if (HasFatalFailure())
        return;

    // This computer is the path bar's first crumb, named after the machine.
    const Accessible computer = journey.waitFor(window, QStringLiteral("push button"), test::thisComputerTitle());
    ASSERT_FALSE(computer.isNull()) << journey.describe();
    journey.display().click(computer.center());
    const auto isPenTile = [](const Accessible& object) {
        return object.role() == QStringLiteral("push button") && object.name().startsWith(QStringLiteral("PEN ção"));
    };
    const Accessible tile = journey.waitFor(window, isPenTile);
    ASSERT_FALSE(tile.isNull()) << journey.describe();

    // The tile's menu, read as a screen reader reads it: Open, Eject, Properties.
    recordEvents();
    journey.display().click(tile.center(), 3);
    const QString eject = L::text("explorer.menu.eject");
    Accessible ejectItem;
    ASSERT_TRUE(journey.waitFor([&] {
        ejectItem = shownMenu().find(QStringLiteral("menu item"), eject);
        return !ejectItem.isNull();
    })) << journey.describe()
        << shownMenu().describe().toStdString();
    QStringList items;
    for (const Accessible& item : ejectItem.parent().children())
        items << item.name();
    EXPECT_EQ(items, (QStringList{L::text("explorer.menu.open"), eject, L::text("explorer.menu.properties")}));

    // The tile goes with the unmount; the drive is ejected after it.
    ASSERT_TRUE(journey.wakeOnBusSignal(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.DBus.Mock"),
                                        QStringLiteral("MethodCalled")));
    journey.display().click(ejectItem.center());
    ASSERT_TRUE(journey.waitFor([&] { return window.find(isPenTile).isNull(); })) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return bench.calls(drive, "Eject") > 0; })) << journey.describe();
    EXPECT_FALSE(bench.isMounted(pen));
    EXPECT_EQ(bench.calls(block, "Unmount"), 1);
    EXPECT_EQ(bench.calls(drive, "Eject"), 1);
    EXPECT_TRUE(journey.isRunning());
}

// The user stands in the folder that holds a removable volume's mount point, opens the menu on the volume's row,
// reads Eject there (at once, or as soon as the window has found it out, with the menu still open), chooses it,
// and the volume is unmounted and ejected (its mount point stays, an empty folder).
TEST_F(ExplorerDrivesJourney, anEjectableVolumesRowOffersEjectInTheListingsMenu)
{
    const auto [pen, drive, block] = ejectablePen();
    if (pen.isEmpty())
        return;
    // The folder is a volume itself here (the bench's tmpfs), titled by that volume's name: the active window.
    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {QStringLiteral("/mnt")})) << journey.problem().toStdString();
    window = journey.waitFor(journey.application(), [](const Accessible& a) { return a.has(AccessibleState::active); });
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const auto isPenRow = [](const Accessible& object) {
        return object.name() == u"PEN ção" && object.role() != u"push button" && object.has(AccessibleState::showing);
    };
    const Accessible row = journey.waitFor(window, isPenRow);
    ASSERT_FALSE(row.isNull()) << journey.describe();

    recordEvents();
    journey.display().click(row.center(), 3);
    const QString eject = L::text("explorer.menu.eject");
    Accessible ejectItem;
    ASSERT_TRUE(journey.waitFor([&] {
        ejectItem = shownMenu().find(QStringLiteral("menu item"), eject);
        return !ejectItem.isNull() && !ejectItem.extents().isEmpty();
    })) << journey.describe()
        << shownMenu().describe().toStdString();

    ASSERT_TRUE(journey.wakeOnBusSignal(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.DBus.Mock"),
                                        QStringLiteral("MethodCalled")));
    journey.display().click(ejectItem.center());
    ASSERT_TRUE(journey.waitFor([&] { return bench.calls(drive, "Eject") > 0; })) << journey.describe();
    EXPECT_FALSE(bench.isMounted(pen));
    EXPECT_EQ(bench.calls(block, "Unmount"), 1);
    EXPECT_EQ(bench.calls(drive, "Eject"), 1);
    EXPECT_TRUE(journey.isRunning());
}

// The user opens the menu on a removable volume's row in the folder tree, reads Eject there (at once, or as soon as
// the window has found it out, with the menu still open), chooses it, and the volume is unmounted and ejected.
TEST_F(ExplorerDrivesJourney, anEjectableVolumesTreeRowOffersEjectInItsMenu)
{
    const auto [pen, drive, block] = ejectablePen();
    if (pen.isEmpty())
        return;
    open(journey.home(), QStringLiteral("home"));
    if (HasFatalFailure())
        return;
    const Accessible tree = journey.waitFor(window, QStringLiteral("tree"), L::text("explorer.tree.accessibleName"));
    ASSERT_FALSE(tree.isNull()) << journey.describe();
    const auto isPenRow = [](const Accessible& object) {
        return object.role() == u"tree item" && object.name() == u"PEN ção" && object.has(AccessibleState::showing);
    };
    const Accessible row = journey.waitFor(tree, isPenRow);
    ASSERT_FALSE(row.isNull()) << journey.describe();

    recordEvents();
    journey.display().click(row.center(), 3);
    const QString eject = L::text("explorer.menu.eject");
    Accessible ejectItem;
    ASSERT_TRUE(journey.waitFor([&] {
        ejectItem = shownMenu().find(QStringLiteral("menu item"), eject);
        return !ejectItem.isNull() && !ejectItem.extents().isEmpty();
    })) << journey.describe()
        << shownMenu().describe().toStdString();
    EXPECT_EQ(shownMenu().name(), L::text("explorer.tree.accessibleName"));

    ASSERT_TRUE(journey.wakeOnBusSignal(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.DBus.Mock"),
                                        QStringLiteral("MethodCalled")));
    journey.display().click(ejectItem.center());
    ASSERT_TRUE(journey.waitFor([&] { return bench.calls(drive, "Eject") > 0; })) << journey.describe();
    EXPECT_FALSE(bench.isMounted(pen));
    EXPECT_EQ(bench.calls(block, "Unmount"), 1);
    EXPECT_EQ(bench.calls(drive, "Eject"), 1);
    EXPECT_TRUE(journey.isRunning());
}

// A memory card is mounted where the window stands: the window lists the card, its status line gives the card's
// free space, and the path bar still ends with the folder, now the card.
TEST_F(ExplorerDrivesJourney, aVolumeMountedWhereTheWindowStandsBringsItsItemsAndFreeSpace)
{
    const QString folder = QStringLiteral("/mnt/Cartão");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile before(folder + QStringLiteral("/antes.txt"));
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.close();
    open(folder, QStringLiteral("Cartão"));
    if (HasFatalFailure())
        return;
    const QString statusName = L::text("explorer.statusBar.text");
    const QString freeBefore = freeText(folder);
    const auto statusShows = [&](const QString& text) {
        return window.find(QStringLiteral("label"), statusName).description().contains(text);
    };
    ASSERT_TRUE(journey.waitFor([&] { return statusShows(freeBefore); }))
        << journey.describe()
        << "status: " << window.find(QStringLiteral("label"), statusName).description().toStdString()
        << "\nwanted: " << freeBefore.toStdString();
    const auto named = [&](const QString& name) {
        return window.find([&](const Accessible& object) { return object.name() == name; });
    };
    ASSERT_TRUE(journey.waitFor([&] { return !named(QStringLiteral("antes.txt")).isNull(); })) << journey.describe();

    // The card, as it comes: empty but for ext2's own folder.
    if (mountImage("Cartao", folder).isEmpty())
        return;
    const QString freeAfter = freeText(folder);
    ASSERT_NE(freeAfter, freeBefore);
    ASSERT_TRUE(journey.waitFor([&] { return !named(QStringLiteral("lost+found")).isNull(); })) << journey.describe();
    EXPECT_TRUE(named(QStringLiteral("antes.txt")).isNull());
    ASSERT_TRUE(journey.waitFor([&] { return statusShows(freeAfter); })) << journey.describe();
    // The path bar's last crumb is the folder shown, the card now.
    const Accessible crumb = window.find(QStringLiteral("push button"), QStringLiteral("Cartão"));
    EXPECT_FALSE(crumb.isNull()) << journey.describe();
    EXPECT_EQ(window.name(), QStringLiteral("Cartão"));
}

}  // namespace
}  // namespace qv::explorerapp
