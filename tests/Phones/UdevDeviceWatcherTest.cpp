// The production device watcher over udev, inside an umockdev testbed (the suite runs under umockdev-run): devices
// present at the start and plugged later, USB sticks, hubs and keyboards, removals; and `qvctl phones watch` over
// the same testbed.
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/Qvctl.h"
#include "Common/UmockdevTestbed.h"
#include "Phones/DeviceWatcher.h"
#include "Phones/UdevDeviceBrowser.h"
#include "QvTestPaths.h"

namespace qv::phones {
namespace {

using Testbed = qv::test::UmockdevTestbed;

using phonescore::DeviceIdentity;
using phonescore::PhoneKind;

constexpr int kWaitMs = 20000;  // bounds a failing test only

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
