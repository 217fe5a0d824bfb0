// The production device watcher over udev, inside an umockdev testbed (the suite runs under umockdev-run): devices
// present at the start and plugged later, USB sticks, hubs and keyboards, removals; and `qvctl phones watch` over
// the same testbed.
#include <umockdev.h>

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/Qvctl.h"
#include "Phones/DeviceWatcher.h"
#include "Phones/UdevDeviceBrowser.h"
#include "QvTestPaths.h"

namespace qv::phones {
namespace {

using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

constexpr int kWaitMs = 20000;  // bounds a failing test only

/// The testbed: a private sysfs and udev that the preloaded library shows this process and its children.
class Testbed final {
public:
    Testbed() : m_testbed(umockdev_testbed_new()) {}
    ~Testbed() { g_object_unref(m_testbed); }
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    struct Interface {
        const char* triple;  ///< "060101"
        const char* name = nullptr;
    };
    struct Usb {
        const char* port;  ///< "1-2"
        const char* vendor;
        const char* product;
        const char* serial = nullptr;
        const char* productName = nullptr;
        QList<Interface> interfaces;
        bool mtpMark = false;
    };

    /// The device and its interface devices; its sysfs path.
    QByteArray add(const Usb& usb)
    {
        const QByteArray devnum = QByteArray::number(++m_devices).rightJustified(3, '0');
        QByteArray listed = ":";
        for (const Interface& i : usb.interfaces)
            listed += QByteArray(i.triple) + ':';
        QList<QByteArray> attributes{"idVendor", usb.vendor, "idProduct", usb.product, "busnum", "1",
                                     "devnum", devnum};
        if (usb.serial)
            attributes << "serial" << usb.serial;
        if (usb.productName)
            attributes << "product" << usb.productName;
        QList<QByteArray> properties{"DEVTYPE", "usb_device", "DEVNAME", "/dev/bus/usb/001/" + devnum,
                                     "ID_USB_INTERFACES", listed};
        if (usb.serial)
            properties << "ID_SERIAL_SHORT" << usb.serial;
        if (usb.mtpMark)
            properties << "ID_MTP_DEVICE" << "1";
        const QByteArray path = addDevice(usb.port, nullptr, attributes, properties);
        int n = 0;
        for (const Interface& i : usb.interfaces) {
            const QByteArray triple(i.triple);
            QList<QByteArray> ia{"bInterfaceClass", triple.mid(0, 2), "bInterfaceSubClass", triple.mid(2, 2),
                                 "bInterfaceProtocol", triple.mid(4, 2)};
            if (i.name)
                ia << "interface" << i.name;
            addDevice(QByteArray(usb.port) + ":1." + QByteArray::number(n++), path.constData(), ia,
                      {"DEVTYPE", "usb_interface"});
        }
        return path;
    }
    void uevent(const QByteArray& path, const char* action)
    {
        umockdev_testbed_uevent(m_testbed, path.constData(), action);
    }
    void unplug(const QByteArray& path)
    {
        uevent(path, "remove");
        umockdev_testbed_remove_device(m_testbed, path.constData());
    }

private:
    QByteArray addDevice(const QByteArray& name, const char* parent, const QList<QByteArray>& attributes,
                         const QList<QByteArray>& properties)
    {
        std::vector<const char*> a;
        for (const QByteArray& x : attributes)
            a.push_back(x.constData());
        a.push_back(nullptr);
        std::vector<const char*> p;
        for (const QByteArray& x : properties)
            p.push_back(x.constData());
        p.push_back(nullptr);
        gchar* path = umockdev_testbed_add_devicev(m_testbed, "usb", name.constData(), parent,
                                                   const_cast<gchar**>(a.data()), const_cast<gchar**>(p.data()));
        EXPECT_NE(path, nullptr) << name.constData();
        const QByteArray out(path);
        g_free(path);
        return out;
    }

    UMockdevTestbed* m_testbed;
    int m_devices = 0;
};

const Testbed::Usb kIPhone{"1-1", "05ac", "12a8", "00008110001A", "iPhone", {{"060101"}, {"fffe02"}}};
const Testbed::Usb kPixel{"1-2", "18d1", "4ee1", "R58M12AB", "Pixel 8",
                          {{"ffff00", "MTP"}, {"ff4201", "ADB Interface"}}};
const Testbed::Usb kStick{"1-3", "0781", "5581", "4C530001", "Ultra", {{"080650"}}};
const Testbed::Usb kHub{"1-4", "05e3", "0610", nullptr, "USB2.0 Hub", {{"090000"}}};
const Testbed::Usb kKeyboard{"1-5", "046d", "c31c", nullptr, "USB Keyboard", {{"030101"}, {"030000"}}};
// No serial string, no product string, known to udev as an MTP device only.
const Testbed::Usb kPlayer{"2-1.3", "04e8", "6860", nullptr, nullptr, {{"ffff00"}}, true};

struct UdevRig {
    qv::test::LogCapture capture;
    Testbed testbed;
    DeviceWatcher watcher;
    QList<DeviceIdentity> appeared;
    QStringList disappeared;

    UdevRig()
    {
        QObject::connect(&watcher, &DeviceWatching::appeared, &watcher,
                         [this](const PluggedPhone& p) { appeared.append(p.identity); });
        QObject::connect(&watcher, &DeviceWatching::disappeared, &watcher,
                         [this](const QString& s) { disappeared.append(s); });
    }
    QStringList lines() const
    {
        QStringList l = capture.messages(QStringLiteral("app.quorvelle.phones"));
        l.sort();
        return l;
    }
};

TEST(UdevDeviceWatcherTest, RunsInsideTheTestbed)
{
    ASSERT_TRUE(umockdev_in_mock_environment()) << "the suite runs under umockdev-run";
}

TEST(UdevDeviceWatcherTest, AnnouncesPhonesPresentAndPluggedAndTheirRemoval)
{
    UdevRig rig;
    rig.testbed.add(kIPhone);
    rig.testbed.add(kStick);
    const QByteArray pixel = rig.testbed.add(kPixel);
    rig.testbed.add(kHub);
    rig.testbed.add(kKeyboard);
    rig.watcher.start();

    QList<DeviceIdentity> present = rig.appeared;
    std::sort(present.begin(), present.end(), [](const auto& a, const auto& b) { return a.serial < b.serial; });
    EXPECT_EQ(present, (QList<DeviceIdentity>{
                           {QStringLiteral("00008110001A"), QStringLiteral("iPhone"), PhoneKind::iPhone},
                           {QStringLiteral("R58M12AB"), QStringLiteral("Pixel 8"), PhoneKind::android}}));
    // The stick has its line; the hub and the keyboard none.
    EXPECT_EQ(rig.lines(),
              (QStringList{QStringLiteral("aparelho ignorado: armazenamento em massa (mass-storage) — já aparece como "
                                          "volume"),
                           QStringLiteral("aparelho plugado: android via mtp"),
                           QStringLiteral("aparelho plugado: iPhone via ptp")}));
    ASSERT_TRUE(rig.watcher.driver(QString::fromUtf8(pixel)));

    // Plugged later: a device without serial or product string, and a stick that says nothing of itself.
    rig.capture.clear();
    const QByteArray player = rig.testbed.add(kPlayer);
    rig.testbed.uevent(player, "add");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.appeared.size() == 3; }, kWaitMs));
    EXPECT_EQ(rig.appeared[2],
              (DeviceIdentity{QStringLiteral("04e8:6860@2-1.3"), QStringLiteral("Android"), PhoneKind::android}));
    EXPECT_EQ(rig.lines(), QStringList{QStringLiteral("aparelho plugado: android via mtp")});
    // A repeated report of the same device announces nothing more.
    rig.testbed.uevent(player, "change");

    // Removing a phone announces its serial once; removing a hub announces nothing.
    rig.capture.clear();
    rig.testbed.unplug(pixel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.disappeared.isEmpty(); }, kWaitMs));
    EXPECT_EQ(rig.disappeared, QStringList{QStringLiteral("R58M12AB")});
    EXPECT_EQ(rig.watcher.driver(QString::fromUtf8(pixel)), nullptr);
    const QByteArray keyboard = rig.testbed.add({"1-6", "046d", "c31d", nullptr, "Keyboard", {{"030101"}}});
    rig.testbed.uevent(keyboard, "add");
    rig.testbed.unplug(keyboard);
    // The iPhone's removal comes after the keyboard's: once it is seen, the keyboard's was read before.
    rig.testbed.unplug(QByteArray("/sys/devices/1-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.disappeared.size() == 2; }, kWaitMs));
    EXPECT_EQ(rig.disappeared, (QStringList{QStringLiteral("R58M12AB"), QStringLiteral("00008110001A")}));
    EXPECT_EQ(rig.appeared.size(), 3);
    EXPECT_EQ(rig.lines(), (QStringList{QStringLiteral("aparelho USB removido"), QStringLiteral("aparelho USB removido"),
                                        QStringLiteral("aparelho desplugado"), QStringLiteral("aparelho desplugado")}));
}

TEST(UdevDeviceWatcherTest, RecordsTheDeviceAsUdevHasIt)
{
    Testbed testbed;
    testbed.add(kPixel);
    UdevDeviceBrowser browser;
    QList<BrowsedDevice> added;
    QObject::connect(&browser, &DeviceBrowser::added, &browser, [&](const BrowsedDevice& d) { added.append(d); });
    browser.start();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].id, QStringLiteral("/sys/devices/1-2"));
    EXPECT_EQ(added[0].deviceNode, QStringLiteral("/dev/bus/usb/001/001"));
    EXPECT_EQ(added[0].transportType, QStringLiteral("mtp"));
    EXPECT_EQ(added[0].usbVendorID, 0x18D1);
    EXPECT_EQ(added[0].uuidString, QStringLiteral("18d1:4ee1@1-2"));
    EXPECT_EQ(browser.devices(), added);
}

TEST(UdevDeviceWatcherTest, QvctlWatchPrintsTheAnnouncements)
{
    Testbed testbed;
    testbed.add(kIPhone);
    testbed.add(kStick);
    QProcess qvctl;
    QByteArray output;
    QObject::connect(&qvctl, &QProcess::readyReadStandardOutput, &qvctl,
                     [&] { output += qvctl.readAllStandardOutput(); });
    qvctl.start(QVCTL_PATH, {QStringLiteral("phones"), QStringLiteral("watch")});
    ASSERT_TRUE(qvctl.waitForStarted(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.count('\n') == 1; }, kWaitMs)) << output.constData();
    const QByteArray pixel = testbed.add(kPixel);
    testbed.uevent(pixel, "add");
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.count('\n') == 2; }, kWaitMs)) << output.constData();
    testbed.unplug(pixel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return output.count('\n') == 3; }, kWaitMs)) << output.constData();
    qvctl.kill();
    qvctl.waitForFinished(kWaitMs);
    EXPECT_EQ(QString::fromUtf8(output), QStringLiteral("appeared 00008110001A iPhone iPhone\n"
                                                        "appeared R58M12AB android Pixel 8\n"
                                                        "disappeared R58M12AB\n"));
    EXPECT_EQ(test::qvctl({QStringLiteral("phones"), QStringLiteral("watch"), QStringLiteral("--now")}).exitCode, 2);
}

}  // namespace
}  // namespace qv::phones
