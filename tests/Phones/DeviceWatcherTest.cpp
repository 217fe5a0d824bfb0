#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/DeviceWatcher.h"
#include "Phones/IdentityStore.h"
#include "Phones/UsbDeviceRecord.h"
#include "QuorvelleCore/Foundation/L.h"
#include "FakeUsbLink.h"
#include "Phones/UsbNodeCameraDevice.h"
#include "ScriptedCameraDevice.h"

namespace qv::phones {
namespace {

using phonescore::PhoneKind;

UsbInterfaceRecord usbInterface(quint8 c, quint8 s, quint8 p, std::optional<QString> name = std::nullopt)
{
    return {c, s, p, std::move(name)};
}

TEST(UsbDeviceRecordTest, ClassifiesByInterfaces)
{
    struct Case {
        const char* name;
        QList<UsbInterfaceRecord> interfaces;
        bool mtpDevice = false;
        std::optional<QString> transport;
    };
    const QString massStorage = QString::fromLatin1(DeviceWatcher::massStorageTransport);
    const Case cases[] = {
        {"still image", {usbInterface(6, 1, 1)}, false, QStringLiteral("ptp")},
        {"vendor class named MTP", {usbInterface(0xFF, 0xFF, 0, QStringLiteral("MTP"))}, false, QStringLiteral("mtp")},
        {"still image named MTP", {usbInterface(6, 1, 1, QStringLiteral("MTP"))}, false, QStringLiteral("mtp")},
        {"MTP beside a debugging interface",
         {usbInterface(0xFF, 0xFF, 0, QStringLiteral("MTP")), usbInterface(0xFF, 0x42, 1, QStringLiteral("ADB"))},
         false,
         QStringLiteral("mtp")},
        {"udev's MTP mark alone", {}, true, QStringLiteral("mtp")},
        {"vendor class without a name", {usbInterface(0xFF, 0xFF, 0)}, false, std::nullopt},
        {"vendor class named otherwise", {usbInterface(0xFF, 0xFF, 0, QStringLiteral("ADB"))}, false, std::nullopt},
        {"mass storage", {usbInterface(8, 6, 0x50)}, false, massStorage},
        {"mass storage and still image", {usbInterface(8, 6, 0x50), usbInterface(6, 1, 1)}, false,
         QStringLiteral("ptp")},
        {"mass storage of an MTP device", {usbInterface(8, 6, 0x50)}, true, QStringLiteral("mtp")},
        {"image class of another protocol", {usbInterface(6, 1, 2)}, false, std::nullopt},
        {"hub", {usbInterface(9, 0, 0)}, false, std::nullopt},
        {"keyboard", {usbInterface(3, 1, 1)}, false, std::nullopt},
        {"no interfaces", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbDeviceRecord record;
        record.interfaces = c.interfaces;
        record.mtpDevice = c.mtpDevice;
        EXPECT_EQ(record.transport(), c.transport);
        EXPECT_EQ(record.browsed().isCameraDevice, c.transport.has_value());
    }
}

TEST(UsbDeviceRecordTest, ReadsUdevValuesWithinTheirBounds)
{
    EXPECT_EQ(UsbDeviceRecord::parseInterfaces(u":060101:ffff00:080650:"),
              (QList<UsbInterfaceRecord>{usbInterface(6, 1, 1), usbInterface(0xFF, 0xFF, 0), usbInterface(8, 6, 0x50)}));
    // Pieces of another length or with other characters are skipped, the rest kept.
    EXPECT_EQ(UsbDeviceRecord::parseInterfaces(u":0601:06010100:zz0101:060101"),
              QList<UsbInterfaceRecord>{usbInterface(6, 1, 1)});
    EXPECT_TRUE(UsbDeviceRecord::parseInterfaces(u"").isEmpty());

    struct Case {
        const char* text;
        quint32 max;
        std::optional<quint32> value;
    };
    const Case cases[] = {
        {"18d1", 0xFFFF, 0x18D1}, {"05AC", 0xFFFF, 1452},  {" 0a\n", 0xFF, 10},   {"10000", 0xFFFF, std::nullopt},
        {"100", 0xFF, std::nullopt}, {"", 0xFF, std::nullopt}, {"0x06", 0xFF, std::nullopt},
        {"-1", 0xFF, std::nullopt}, {"ffffffffff", 0xFFFFFFFF, std::nullopt}, {"ffffffff", 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UsbDeviceRecord::parseHex(QString::fromLatin1(c.text), c.max), c.value);
    }
}

TEST(UsbDeviceRecordTest, BrowsedDeviceCarriesTheIdentifierSerialAndName)
{
    UsbDeviceRecord record;
    record.syspath = QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4");
    record.deviceNode = QStringLiteral("/dev/bus/usb/001/007");
    record.busPortPath = QStringLiteral("1-1.4");
    record.vendorID = 0x18D1;
    record.productID = 0x4EE1;
    record.serial = QStringLiteral(" 0A1B2C ");
    record.product = QStringLiteral("Pixel 8\n");
    record.interfaces = {usbInterface(0xFF, 0xFF, 0, QStringLiteral("MTP"))};
    const BrowsedDevice d = record.browsed();
    EXPECT_EQ(d.id, record.syspath);
    EXPECT_TRUE(d.isCameraDevice);
    EXPECT_EQ(d.transportType, QStringLiteral("mtp"));
    EXPECT_EQ(d.usbVendorID, 0x18D1);
    EXPECT_EQ(d.serialNumber, QStringLiteral("0A1B2C"));
    EXPECT_EQ(d.uuidString, QStringLiteral("18d1:4ee1@1-1.4"));
    EXPECT_EQ(d.name, QStringLiteral("Pixel 8"));
    EXPECT_EQ(d.deviceNode, record.deviceNode);

    record.vendorID = 0x05AC;
    record.productID = 0x12A8;
    record.serial = QStringLiteral("  ");
    record.product = QString();
    const BrowsedDevice bare = record.browsed();
    EXPECT_EQ(bare.serialNumber, std::nullopt);
    EXPECT_EQ(bare.name, std::nullopt);
    EXPECT_EQ(bare.uuidString, QStringLiteral("05ac:12a8@1-1.4"));
}

TEST(DeviceWatcherKindTest, MassStorageIsNoPhoneAndTheVendorTellsTheFamily)
{
    struct Case {
        const char* name;
        std::optional<QString> transport;
        qint32 vendor;
        std::optional<PhoneKind> kind;
    };
    const QString massStorage = QString::fromLatin1(DeviceWatcher::massStorageTransport);
    const Case cases[] = {
        {"Apple mass storage", massStorage, DeviceWatcher::appleVendorID, std::nullopt},
        {"other mass storage", massStorage, 0x0781, std::nullopt},
        {"Apple over PTP", QStringLiteral("ptp"), DeviceWatcher::appleVendorID, PhoneKind::iPhone},
        {"Google over MTP", QStringLiteral("mtp"), 0x18D1, PhoneKind::android},
        {"Apple without transport", std::nullopt, DeviceWatcher::appleVendorID, PhoneKind::iPhone},
        {"other without transport", std::nullopt, 0x04E8, PhoneKind::android},
        {"vendor 0", QStringLiteral("ptp"), 0, PhoneKind::android},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceWatcher::kind(c.transport, c.vendor), c.kind);
    }
    EXPECT_EQ(DeviceWatcher::kind(1452), PhoneKind::iPhone);
    EXPECT_EQ(DeviceWatcher::kind(1453), PhoneKind::android);
    EXPECT_EQ(DeviceWatcher::fallbackName(PhoneKind::iPhone), QStringLiteral("iPhone"));
    EXPECT_EQ(DeviceWatcher::fallbackName(PhoneKind::android), QStringLiteral("Android"));
}

TEST(DeviceWatcherKindTest, ProductionBackendsStageInThePrivateCacheFolder)
{
    const QTemporaryDir cache;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const WatcherBackendArguments a = DeviceWatcher::backendArguments(QStringLiteral("R58M:1"));
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
    EXPECT_EQ(a.defaultStorageName, L::string(QStringLiteral("phones.storage.default")));
    EXPECT_NE(a.defaultStorageName, QStringLiteral("phones.storage.default"));
    EXPECT_EQ(a.temporaryDirectory, cache.path() + QStringLiteral("/quorvelle/phones/staging"));
    ASSERT_TRUE(a.mtpFolderMemory);
    EXPECT_EQ(a.mtpFolderMemory->serial(), QStringLiteral("R58M:1"));
    EXPECT_EQ(a.mtpFolderMemory->directory(), IdentityStore::defaultDirectory());
    EXPECT_EQ(a.uploadLimits, phonescore::UploadLimits::standard());
}

// A plugged phone's downloads stage in the cache folder's private staging folder, made when missing and refused
// when it is a link or open to others, so that nothing is written through it.
TEST(DeviceWatcherKindTest, ProductionStagingIsRefusedUnlessPrivate)
{
    struct Case {
        const char* name;
        std::function<void(const QString& staging, const QString& elsewhere)> prepare;
        bool downloads;
    };
    const Case cases[] = {
        {"missing", [](const QString&, const QString&) {}, true},
        {"a link to a folder",
         [](const QString& staging, const QString& elsewhere) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(staging).path()));
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, staging));
         },
         false},
        {"open to others",
         [](const QString& staging, const QString&) {
             ASSERT_TRUE(QDir().mkpath(staging));
             ASSERT_TRUE(QFile::setPermissions(staging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir cache;
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        WatcherBackendArguments a = DeviceWatcher::backendArguments(QStringLiteral("R58M"));
        if (saved.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", saved);
        const QString elsewhere = cache.filePath(QStringLiteral("elsewhere"));
        c.prepare(a.temporaryDirectory, elsewhere);

        FakeCameraDriver::Seed seed;
        seed.storages = {{0x10001, QStringLiteral("Interno")}};
        seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("a.jpg")}, QByteArray("jpeg bytes")}};
        ImageCaptureBackend backend(std::make_shared<FakeCameraDriver>(seed), PhoneKind::android,
                                    a.defaultStorageName, a.temporaryDirectory, std::nullopt, a.uploadLimits);
        ASSERT_TRUE(backend.open({}));
        const QString to = cache.filePath(QStringLiteral("a.jpg"));
        const auto got = backend.download(
            phonescore::PhonePath({QStringLiteral("Interno"), QStringLiteral("DCIM"), QStringLiteral("a.jpg")}), to,
            {});
        EXPECT_EQ(got.has_value(), c.downloads);
        EXPECT_EQ(QFile::exists(to), c.downloads);
        if (c.downloads)
            EXPECT_EQ(QFileInfo(a.temporaryDirectory).permissions() & 0x0077, 0);
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

// ---- the watcher over a scripted browser and recording factories

class ScriptedBrowser final : public DeviceBrowser {
public:
    QList<BrowsedDevice> present;
    int starts = 0;

    void start() override
    {
        ++starts;
        for (const BrowsedDevice& d : present)
            Q_EMIT added(d);
    }
    QList<BrowsedDevice> devices() const override { return present; }

    void plug(const BrowsedDevice& d)
    {
        present.append(d);
        Q_EMIT added(d);
    }
    void unplug(const QString& id)
    {
        present.removeIf([&](const BrowsedDevice& d) { return d.id == id; });
        Q_EMIT removed(id);
    }
};

BrowsedDevice camera(const char* id, std::optional<QString> transport, qint32 vendor, std::optional<QString> serial,
                     std::optional<QString> name)
{
    BrowsedDevice d;
    d.id = QString::fromLatin1(id);
    d.isCameraDevice = true;
    d.transportType = std::move(transport);
    d.usbVendorID = vendor;
    d.serialNumber = std::move(serial);
    d.uuidString = QStringLiteral("%1:0001@1-%2").arg(vendor, 4, 16, QLatin1Char('0')).arg(d.id);
    d.name = std::move(name);
    return d;
}

struct WatcherRig {
    struct Made {
        std::shared_ptr<ICCameraDriver> driver;
        PhoneKind kind;
        QString serial;
    };

    qv::test::LogCapture capture;
    QTemporaryDir staging;
    int browsersMade = 0;
    ScriptedBrowser* browser = nullptr;
    QStringList driversMade;
    QStringList unplugged;
    QList<Made> backendsMade;
    DeviceWatcher watcher{DeviceWatcher::Parts{
        [this]() -> std::unique_ptr<DeviceBrowser> {
            ++browsersMade;
            auto b = std::make_unique<ScriptedBrowser>();
            b->present = present;
            browser = b.get();
            return b;
        },
        [this](const BrowsedDevice& d) {
            driversMade.append(d.id);
            if (driverMaker)
                return driverMaker(d);
            return WatchedDriver{ICCameraDriver::make(std::make_shared<test::ScriptedCameraDevice>()),
                                 [this, id = d.id] { unplugged.append(id); }};
        },
        [this](std::shared_ptr<ICCameraDriver> driver, PhoneKind kind, const QString& serial) {
            backendsMade.append({driver, kind, serial});
            return std::make_shared<ImageCaptureBackend>(driver, kind, QStringLiteral("Armazenamento"),
                                                         staging.path(), std::nullopt);
        },
    }};
    QList<PluggedPhone> appeared;
    QStringList disappeared;
    QList<BrowsedDevice> present;
    /// Replaces the drivers over scripted devices when set.
    std::function<WatchedDriver(const BrowsedDevice&)> driverMaker;

    WatcherRig()
    {
        QObject::connect(&watcher, &DeviceWatching::appeared, &watcher,
                         [this](const PluggedPhone& p) { appeared.append(p); });
        QObject::connect(&watcher, &DeviceWatching::disappeared, &watcher,
                         [this](const QString& s) { disappeared.append(s); });
    }

    QList<phonescore::DeviceIdentity> identities() const
    {
        QList<phonescore::DeviceIdentity> out;
        for (const PluggedPhone& p : appeared)
            out.append(p.identity);
        return out;
    }
    QStringList lines() const { return capture.messages(QStringLiteral("app.quorvelle.phones")); }
};

TEST(DeviceWatcherTest, AnnouncesPhonesPresentAtStartAndLeavesOtherDevicesOut)
{
    WatcherRig rig;
    BrowsedDevice hub = camera("hub", std::nullopt, 0x1D6B, std::nullopt, QStringLiteral("Hub"));
    hub.isCameraDevice = false;
    rig.present = {
        camera("a", QStringLiteral("ptp"), DeviceWatcher::appleVendorID, QStringLiteral("00008110-001A"),
               QStringLiteral("iPhone de Ana")),
        camera("stick", QString::fromLatin1(DeviceWatcher::massStorageTransport), DeviceWatcher::appleVendorID,
               QStringLiteral("S1"), QStringLiteral("Pendrive")),
        hub,
        camera("b", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), QStringLiteral("Pixel 8")),
    };
    rig.watcher.start();
    EXPECT_EQ(rig.identities(),
              (QList<phonescore::DeviceIdentity>{
                  {QStringLiteral("00008110-001A"), QStringLiteral("iPhone de Ana"), PhoneKind::iPhone},
                  {QStringLiteral("R58M"), QStringLiteral("Pixel 8"), PhoneKind::android}}));
    EXPECT_EQ(rig.lines(), (QStringList{QStringLiteral("aparelho plugado: iPhone via ptp"),
                                        QStringLiteral("aparelho ignorado: armazenamento em massa (mass-storage) — "
                                                       "já aparece como volume"),
                                        QStringLiteral("aparelho plugado: android via mtp")}));
    EXPECT_EQ(rig.driversMade, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(rig.backendsMade.size(), 2);
    EXPECT_EQ(rig.backendsMade[1].kind, PhoneKind::android);
    EXPECT_EQ(rig.backendsMade[1].serial, QStringLiteral("R58M"));
    EXPECT_EQ(rig.backendsMade[1].driver, rig.watcher.driver(QStringLiteral("b")));
    const auto* backend = dynamic_cast<ImageCaptureBackend*>(rig.appeared[1].backend.get());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->kind(), PhoneKind::android);

    // One plugged later, then unplugged: its serial once.
    rig.browser->plug(camera("c", QStringLiteral("ptp"), 0x04E8, QStringLiteral("SM-1"), QStringLiteral("Galaxy")));
    ASSERT_EQ(rig.appeared.size(), 3);
    EXPECT_EQ(rig.appeared[2].identity.serial, QStringLiteral("SM-1"));
    rig.browser->unplug(QStringLiteral("c"));
    rig.browser->unplug(QStringLiteral("c"));
    rig.browser->unplug(QStringLiteral("stick"));
    rig.browser->unplug(QStringLiteral("hub"));
    EXPECT_EQ(rig.disappeared, QStringList{QStringLiteral("SM-1")});
    EXPECT_EQ(rig.lines().last(), QStringLiteral("aparelho desplugado"));
    EXPECT_EQ(rig.lines().count(QStringLiteral("aparelho desplugado")), 1);
    EXPECT_EQ(rig.unplugged, QStringList{QStringLiteral("c")});
    EXPECT_EQ(rig.watcher.driver(QStringLiteral("c")), nullptr);
}

TEST(DeviceWatcherTest, FallsBackForTransportSerialAndName)
{
    struct Case {
        const char* name;
        BrowsedDevice device;
        QString serial;  ///< empty: a random identifier
        QString phoneName;
        QString line;
    };
    BrowsedDevice nothing = camera("x", std::nullopt, DeviceWatcher::appleVendorID, std::nullopt, std::nullopt);
    nothing.uuidString.reset();
    const Case cases[] = {
        {"no transport", camera("t", std::nullopt, 0x2717, QStringLiteral("M1"), QStringLiteral("Redmi")),
         QStringLiteral("M1"), QStringLiteral("Redmi"), QStringLiteral("aparelho plugado: android via ?")},
        {"empty serial and name",
         camera("e", QStringLiteral("ptp"), DeviceWatcher::appleVendorID, QString(), QString()),
         QStringLiteral("05ac:0001@1-e"), QStringLiteral("iPhone"), QStringLiteral("aparelho plugado: iPhone via ptp")},
        {"no serial, no name", camera("n", QStringLiteral("mtp"), 0x18D1, std::nullopt, std::nullopt),
         QStringLiteral("18d1:0001@1-n"), QStringLiteral("Android"), QStringLiteral("aparelho plugado: android via mtp")},
        {"neither serial nor identifier", nothing, QString(), QStringLiteral("iPhone"),
         QStringLiteral("aparelho plugado: iPhone via ?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherRig rig;
        rig.present = {c.device};
        rig.watcher.start();
        ASSERT_EQ(rig.appeared.size(), 1);
        // A copy: the second announcement below grows the list and frees what a reference would still read.
        const phonescore::DeviceIdentity identity = rig.appeared[0].identity;
        if (c.serial.isEmpty())
            EXPECT_FALSE(QUuid::fromString(identity.serial).isNull()) << identity.serial.toStdString();
        else
            EXPECT_EQ(identity.serial, c.serial);
        EXPECT_EQ(identity.name, c.phoneName);
        EXPECT_EQ(rig.lines(), QStringList{c.line});
        if (c.serial.isEmpty()) {
            // Such a phone is someone new at every announcement.
            rig.watcher.stop();
            rig.watcher.start();
            ASSERT_EQ(rig.appeared.size(), 2);
            EXPECT_NE(rig.appeared[1].identity.serial, identity.serial);
        }
    }
}

TEST(DeviceWatcherTest, RepeatedAddAndSecondStartAnnounceOnce)
{
    WatcherRig rig;
    const BrowsedDevice phone = camera("a", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), std::nullopt);
    rig.present = {phone};
    rig.watcher.start();
    rig.watcher.start();
    Q_EMIT rig.browser->added(phone);
    EXPECT_EQ(rig.browsersMade, 1);
    EXPECT_EQ(rig.browser->starts, 1);
    EXPECT_EQ(rig.appeared.size(), 1);
    EXPECT_EQ(rig.driversMade.size(), 1);
    EXPECT_EQ(rig.backendsMade.size(), 1);
}

TEST(DeviceWatcherTest, RestartAnnouncesTheSamePhonesWithTheirDrivers)
{
    WatcherRig rig;
    rig.present = {camera("a", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), QStringLiteral("Pixel")),
                   camera("b", QStringLiteral("ptp"), DeviceWatcher::appleVendorID, QStringLiteral("0000"),
                          QStringLiteral("iPhone"))};
    rig.watcher.start();
    const auto driverA = rig.watcher.driver(QStringLiteral("a"));
    const auto driverB = rig.watcher.driver(QStringLiteral("b"));
    ASSERT_TRUE(driverA && driverB);
    rig.watcher.stop();
    rig.watcher.stop();
    EXPECT_FALSE(rig.watcher.isRunning());
    // Stopped: additions are not announced, and the phones announced before are not announced gone.
    rig.browser->plug(camera("c", QStringLiteral("ptp"), 0x04E8, QStringLiteral("SM-1"), QStringLiteral("Galaxy")));
    EXPECT_EQ(rig.appeared.size(), 2);
    rig.watcher.start();
    EXPECT_TRUE(rig.disappeared.isEmpty());
    ASSERT_EQ(rig.appeared.size(), 5);
    EXPECT_EQ(rig.identities().mid(2), (QList<phonescore::DeviceIdentity>{
                                           rig.appeared[0].identity, rig.appeared[1].identity,
                                           {QStringLiteral("SM-1"), QStringLiteral("Galaxy"), PhoneKind::android}}));
    EXPECT_EQ(rig.watcher.driver(QStringLiteral("a")), driverA);
    EXPECT_EQ(rig.watcher.driver(QStringLiteral("b")), driverB);
    EXPECT_EQ(rig.driversMade, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(rig.backendsMade[2].driver, driverA);
    // A new backend at each announcement.
    EXPECT_NE(rig.appeared[2].backend, rig.appeared[0].backend);
}

TEST(DeviceWatcherTest, UnplugWhileStoppedAnnouncesNothingAndDropsTheDriver)
{
    WatcherRig rig;
    rig.present = {camera("a", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), QStringLiteral("Pixel")),
                   camera("b", QStringLiteral("ptp"), 0x04E8, QStringLiteral("SM-1"), QStringLiteral("Galaxy"))};
    rig.watcher.start();
    const std::weak_ptr<ICCameraDriver> driverA = rig.watcher.driver(QStringLiteral("a"));
    rig.watcher.stop();
    rig.browser->unplug(QStringLiteral("a"));
    EXPECT_TRUE(rig.disappeared.isEmpty());
    EXPECT_EQ(rig.unplugged, QStringList{QStringLiteral("a")});
    EXPECT_EQ(rig.watcher.driver(QStringLiteral("a")), nullptr);
    EXPECT_FALSE(rig.lines().contains(QStringLiteral("aparelho desplugado")));
    rig.watcher.start();
    ASSERT_EQ(rig.appeared.size(), 3);
    EXPECT_EQ(rig.appeared[2].identity.serial, QStringLiteral("SM-1"));
    // Only the phones' records (and the test's) held the gone phone's driver.
    rig.appeared.clear();
    rig.backendsMade.clear();
    EXPECT_TRUE(driverA.expired());
}

TEST(DeviceWatcherTest, PluggedPhoneReachesItsDriverAndBackend)
{
    WatcherRig rig;
    rig.present = {camera("a", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), QStringLiteral("Pixel"))};
    rig.watcher.start();
    ASSERT_EQ(rig.appeared.size(), 1);
    const PluggedPhone phone = rig.appeared[0];
    const auto driver = rig.watcher.driver(QStringLiteral("a"));
    QList<ICCameraDriver::Event> events;
    phone.subscribe([&](const ICCameraDriver::Event& e) { events.append(e); });
    QList<ICCameraDriver::Event> replaced;
    phone.subscribe([&](const ICCameraDriver::Event& e) { replaced.append(e); });

    // Without a session, a refresh tells of a change and leaves the catalogue for the next open to fetch anew.
    EXPECT_FALSE(driver->isCatalogStale());
    phone.refreshCatalog();
    EXPECT_TRUE(driver->isCatalogStale());

    driver->didRemoveDevice();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(replaced, (QList<ICCameraDriver::Event>{ICCameraDriver::CatalogChanged{}, ICCameraDriver::Removed{}}));
}

TEST(DeviceWatcherTest, APluggedPhoneOpensThroughItsDeviceNode)
{
    WatcherRig rig;
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("a.jpg")}, QByteArray("aaaa")}};
    const auto phoneSide = std::make_shared<FakeCameraDriver>(seed);
    QStringList nodes;
    std::shared_ptr<UsbNodeCameraDevice> usbDevice;
    rig.driverMaker = [&](const BrowsedDevice& d) {
        usbDevice = UsbNodeCameraDevice::make(d.deviceNode, [&](const QString& node) {
            nodes.append(node);
            return Expected<std::shared_ptr<UsbLink>, UsbOpenFailure>(std::make_shared<test::FakeUsbLink>(phoneSide));
        });
        return WatchedDriver{ICCameraDriver::make(usbDevice), [&] { usbDevice->deviceRemoved(); }};
    };
    BrowsedDevice device = camera("a", QStringLiteral("mtp"), 0x18D1, QStringLiteral("R58M"), QStringLiteral("Pixel"));
    device.deviceNode = QStringLiteral("/dev/bus/usb/001/007");
    rig.present = {device};
    rig.watcher.start();
    ASSERT_EQ(rig.appeared.size(), 1);
    EXPECT_TRUE(nodes.isEmpty());
    const PluggedPhone phone = rig.appeared[0];
    QList<QList<DeviceCatalog::Storage>> spaces;
    phone.subscribeSpace([&](const QList<DeviceCatalog::Storage>& s) { spaces.append(s); });
    QList<ICCameraDriver::Event> events;
    phone.subscribe([&](const ICCameraDriver::Event& e) { events.append(e); });

    ASSERT_TRUE(phone.backend->open({}));
    EXPECT_EQ(nodes, QStringList{device.deviceNode});
    ASSERT_EQ(spaces.size(), 1);
    ASSERT_EQ(spaces[0].size(), 1);
    EXPECT_EQ(spaces[0][0].name, QStringLiteral("Interno"));
    const auto listed = phone.backend->list(phonescore::PhonePath({QStringLiteral("Interno"), QStringLiteral("DCIM")}), {});
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->at(0).path.components().last(), QStringLiteral("a.jpg"));

    // The udev removal reaches the driver's subscriber, and the phone's operations fail `disconnected`.
    rig.browser->unplug(QStringLiteral("a"));
    EXPECT_EQ(rig.disappeared, QStringList{QStringLiteral("R58M")});
    EXPECT_EQ(events.count(ICCameraDriver::Event(ICCameraDriver::Removed{})), 1);
    phone.backend->close({});
    const auto reopened = phone.backend->open({});
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error(), phonescore::PhoneError::disconnected);
}

}  // namespace
}  // namespace qv::phones
