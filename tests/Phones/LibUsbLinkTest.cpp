// libusb itself against an emulated phone (the suite runs under umockdev-run): the interface and endpoints chosen
// from the node's descriptors, PTP transactions with their bulk transfers, a stall recovered with Cancel, Get Device
// Status and clear halt, events on the interrupt pipe, an unplugged phone; and a phone plugged into udev listed,
// read and written through the production watcher, camera device and backend.
#include <umockdev.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "EmulatedUsbPhone.h"
#include "Phones/DeviceWatcher.h"
#include "Phones/LibUsbLink.h"
#include "Phones/PTPUsbChannel.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using phonescore::PhonePath;
using LinkCodec = phonescore::PTPCodec;
using LinkOp = phonescore::PTPCodec::Operation;
using test::EmulatedUsbPhone;
using test::FakeUsbLink;

constexpr int kLinkWaitMs = 60000;  // bounds a failing test only

struct LinkTestbed {
    LinkTestbed() : testbed(umockdev_testbed_new()) {}
    ~LinkTestbed() { g_object_unref(testbed); }
    LinkTestbed(const LinkTestbed&) = delete;
    LinkTestbed& operator=(const LinkTestbed&) = delete;
    UMockdevTestbed* testbed;
};

std::shared_ptr<FakeCameraDriver> linkDriver(QMap<QStringList, QByteArray> files)
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Armazenamento interno")}};
    seed.files = std::move(files);
    return std::make_shared<FakeCameraDriver>(std::move(seed));
}

/// An emulated phone, its link opened through libusb and a channel over it.
struct LinkRig {
    explicit LinkRig(EmulatedUsbPhone::Device device, QMap<QStringList, QByteArray> files = {},
                     PTPUsbChannel::Options options = {})
        : driver(linkDriver(std::move(files))), device(std::make_shared<FakeUsbLink>(driver, device.packetSize)),
          phone(bed.testbed, this->device, device), options(options)
    {
    }
    Expected<std::shared_ptr<LibUsbLink>, UsbOpenFailure> open() { return LibUsbLink::open(phone.deviceNode()); }
    quint32 handleOf(const QString& name) const
    {
        for (quint32 h = 1; h < driver->nextHandle(); ++h)
            if (const auto o = driver->object(h); o && o->name == name)
                return h;
        return 0;
    }

    qv::test::LogCapture capture;
    LinkTestbed bed;
    std::shared_ptr<FakeCameraDriver> driver;
    std::shared_ptr<FakeUsbLink> device;
    EmulatedUsbPhone phone;
    PTPUsbChannel::Options options;
};

quint16 codeOf(const Expected<PTPReply, PhoneError>& reply)
{
    const auto response = reply ? LinkCodec::response(reply->response) : std::nullopt;
    return response ? response->code : 0;
}

TEST(LibUsbLinkTest, ChoosesTheStillImageOrMtpInterfaceAndItsEndpointsFromTheDescriptors)
{
    using Interface = EmulatedUsbPhone::Interface;
    struct Case {
        const char* name;
        QList<Interface> interfaces;
        int packet;
        int claimed;  ///< -1: refused
    };
    const Case cases[] = {
        {"a still-image interface", {Interface{}}, 512, 0},
        {"an MTP interface after another vendor one", {{0xff, 0x42, 0x01, "ADB Interface"}, {0xff, 0xff, 0x00, "MTP"}},
         1024, 1},
        {"a still-image interface after mass storage", {{0x08, 0x06, 0x50, {}}, Interface{}}, 512, 1},
        {"a vendor interface named otherwise", {{0xff, 0xff, 0x00, "ADB"}}, 512, -1},
        {"mass storage alone", {{0x08, 0x06, 0x50, {}}}, 512, -1},
    };
    int devnum = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUsbPhone::Device device;
        device.devnum = ++devnum;
        device.interfaces = c.interfaces;
        device.packetSize = c.packet;
        LinkRig rig(device);
        auto link = rig.open();
        if (c.claimed < 0) {
            ASSERT_FALSE(link);
            EXPECT_EQ(link.error().phoneError(), PhoneError::unknown);
            EXPECT_EQ(rig.capture.messages(QStringLiteral("app.quorvelle.phones")),
                      QStringList{QStringLiteral("%1 não oferece interface PTP nem MTP (modo só carga?)")
                                      .arg(rig.phone.deviceNode())});
            continue;
        }
        ASSERT_TRUE(link);
        EXPECT_EQ((*link)->maxPacketSize(), c.packet);
        ASSERT_EQ((*link)->claim(), UsbStatus::ok);
        PTPUsbChannel channel(*link, {}, [](std::chrono::nanoseconds, std::stop_token) {});
        EXPECT_EQ(codeOf(channel.exchange(LinkCodec::command(LinkOp::openSession, {1}), std::nullopt, {})),
                  LinkCodec::Response::ok);
        const auto info = channel.exchange(LinkCodec::command(LinkOp::getDeviceInfo, {}), std::nullopt, {});
        EXPECT_EQ(codeOf(info), LinkCodec::Response::ok);
        EXPECT_TRUE(info && LinkCodec::decodeDeviceInfo(info->data));
        EXPECT_EQ(rig.phone.claimedInterfaces(), QList<int>{c.claimed});
        const int base = 3 * c.claimed;
        EXPECT_EQ(rig.phone.endpointsUsed(), (QSet<int>{0x81 + base, 0x02 + base}));
    }
}

TEST(LibUsbLinkTest, BulkTransfersCarryWholeDataPhasesBothWaysWithTheirZeroLengthPackets)
{
    // 1536 bytes and a 12-byte header: a container of 1548 bytes; 500 more make one that ends on a packet boundary.
    const QByteArray small = FakeCameraDriver::pattern(3, 1536);
    const QByteArray exact = FakeCameraDriver::pattern(4, 3 * 512 - 12);
    LinkRig rig({}, {{{QStringLiteral("a.bin")}, small}, {{QStringLiteral("b.bin")}, exact}});
    auto link = rig.open();
    ASSERT_TRUE(link);
    ASSERT_EQ((*link)->claim(), UsbStatus::ok);
    PTPUsbChannel channel(*link, {}, [](std::chrono::nanoseconds, std::stop_token) {});
    ASSERT_EQ(codeOf(channel.exchange(LinkCodec::command(LinkOp::openSession, {1}), std::nullopt, {})),
              LinkCodec::Response::ok);
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("a.bin"), small}, {QStringLiteral("b.bin"), exact}}) {
        const auto reply =
            channel.exchange(LinkCodec::command(LinkOp::getObject, {rig.handleOf(name)}), std::nullopt, {});
        ASSERT_EQ(codeOf(reply), LinkCodec::Response::ok);
        EXPECT_EQ(reply->data, bytes);
    }
    // A data-out phase of exactly three packets is followed by a zero-length packet.
    phonescore::PTPCodec::ObjectInfo info;
    info.storageID = 0x10001;
    info.format = 0x3000;
    info.compressedSize = quint32(exact.size());
    info.filename = QStringLiteral("c ção.bin");
    const auto sent = channel.exchange(
        LinkCodec::command(LinkOp::sendObjectInfo, {0x10001, 0xFFFFFFFF}),
        LinkCodec::encodeObjectInfo(info).value_or(QByteArray()), {});
    ASSERT_EQ(codeOf(sent), LinkCodec::Response::ok);
    const auto object = channel.exchange(LinkCodec::command(LinkOp::sendObject, {}), exact, {});
    ASSERT_EQ(codeOf(object), LinkCodec::Response::ok);
    const quint32 written = rig.handleOf(QStringLiteral("c ção.bin"));
    ASSERT_NE(written, 0u);
    EXPECT_EQ(rig.driver->object(written)->data, exact);
    const QList<qsizetype> lengths = rig.device->bulkOutLengths();
    ASSERT_GE(lengths.size(), 2);
    EXPECT_EQ(lengths.mid(lengths.size() - 3), (QList<qsizetype>{12, 3 * 512, 0}));
}

TEST(LibUsbLinkTest, AStallOrSilenceIsRecoveredWithCancelDeviceStatusAndClearHalt)
{
    struct Case {
        const char* name;
        std::function<void(FakeUsbLink&)> script;
        PhoneError error;
        bool timesOut;
    };
    const Case cases[] = {
        {"a stalled bulk-in endpoint", [](FakeUsbLink& l) { l.stallNextRead(); }, PhoneError::unknown, false},
        {"a response of another transaction", [](FakeUsbLink& l) { l.misnumberNextResponse(); }, PhoneError::unknown,
         false},
        {"a container shorter than announced", [](FakeUsbLink& l) { l.lieAboutNextDataLength(100); },
         PhoneError::unknown, true},
        {"no response", [](FakeUsbLink& l) { l.dropNextResponse(); }, PhoneError::busy, true},
    };
    int devnum = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedUsbPhone::Device device;
        device.devnum = ++devnum;
        // libusb's own time-outs, made short: the silence is what is tested.
        PTPUsbChannel::Options options;
        options.dataTimeout = options.responseTimeout = std::chrono::milliseconds(300);
        LinkRig rig(device, {{{QStringLiteral("x.bin")}, FakeCameraDriver::pattern(5, 1000)}});
        auto link = rig.open();
        ASSERT_TRUE(link);
        ASSERT_EQ((*link)->claim(), UsbStatus::ok);
        PTPUsbChannel channel(*link, options, [](std::chrono::nanoseconds, std::stop_token) {});
        ASSERT_EQ(codeOf(channel.exchange(LinkCodec::command(LinkOp::openSession, {1}), std::nullopt, {})),
                  LinkCodec::Response::ok);
        c.script(*rig.device);
        const auto failed = channel.exchange(LinkCodec::command(LinkOp::getObject, {rig.handleOf("x.bin")}),
                                             std::nullopt, {});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.error);
        EXPECT_GE(rig.device->cancels(), 1);
        EXPECT_GE(rig.device->statusRequests(), 1);
        EXPECT_TRUE(rig.phone.clearedHalts().contains(0x81));
        EXPECT_TRUE(rig.phone.clearedHalts().contains(0x02));
        if (c.timesOut)
            EXPECT_GE(rig.phone.discardedUrbs(), 1);
        const auto next = channel.exchange(LinkCodec::command(LinkOp::getObject, {rig.handleOf("x.bin")}),
                                           std::nullopt, {});
        ASSERT_EQ(codeOf(next), LinkCodec::Response::ok);
        EXPECT_EQ(next->data, FakeCameraDriver::pattern(5, 1000));
        rig.capture.clear();
    }
}

TEST(LibUsbLinkTest, EventsComeOnTheInterruptPipeAndAnUnpluggedPhoneIsGone)
{
    EmulatedUsbPhone::Device device;
    device.devnum = 50;
    LinkRig rig(device);
    auto link = rig.open();
    ASSERT_TRUE(link);
    ASSERT_EQ((*link)->claim(), UsbStatus::ok);
    char event[64] = {};
    EXPECT_EQ((*link)->interruptIn(event, sizeof event, std::chrono::milliseconds(100)).status,
              UsbStatus::timedOut);
    rig.device->sendEvent(0x4002, {7});
    const UsbCount got = (*link)->interruptIn(event, sizeof event, std::chrono::milliseconds(kLinkWaitMs));
    ASSERT_EQ(got.status, UsbStatus::ok);
    ASSERT_EQ(got.count, 16);
    EXPECT_EQ(QByteArray(event + 6, 2), QByteArray("\x02\x40", 2));

    rig.device->unplug();
    char bytes[512];
    EXPECT_EQ((*link)->bulkIn(bytes, sizeof bytes, std::chrono::milliseconds(kLinkWaitMs)).status, UsbStatus::gone);
    EXPECT_EQ((*link)->bulkOut(QByteArray(12, 0), std::chrono::milliseconds(kLinkWaitMs)).status, UsbStatus::gone);
}

TEST(LibUsbLinkTest, APhonePluggedIntoUdevIsListedReadAndWrittenThroughLibusb)
{
    const QByteArray photo = FakeCameraDriver::pattern(9, 700000);
    EmulatedUsbPhone::Device description;
    description.devnum = 60;
    description.serial = "EMU60";
    description.productName = "Emulated";
    description.interfaces = {{0xff, 0xff, 0x00, "MTP"}};
    qv::test::LogCapture capture;
    LinkTestbed bed;
    const auto driver = linkDriver({{{QStringLiteral("DCIM"), QStringLiteral("praia ç.jpg")}, photo}});
    const auto device = std::make_shared<FakeUsbLink>(driver);
    EmulatedUsbPhone phone(bed.testbed, device, description);

    DeviceWatcher watcher;
    QList<PluggedPhone> plugged;
    QStringList unplugged;
    QObject::connect(&watcher, &DeviceWatching::appeared, &watcher, [&](const PluggedPhone& p) { plugged.append(p); });
    QObject::connect(&watcher, &DeviceWatching::disappeared, &watcher,
                     [&](const QString& serial) { unplugged.append(serial); });
    watcher.start();
    umockdev_testbed_uevent(bed.testbed, phone.sysfsPath().constData(), "add");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plugged.isEmpty(); }, kLinkWaitMs));
    ASSERT_EQ(plugged.size(), 1);
    EXPECT_EQ(plugged[0].identity.serial, QStringLiteral("EMU60"));
    const auto backend = plugged[0].backend;

    ASSERT_TRUE(backend->open({}));
    const auto top = backend->list(PhonePath::root(), {});
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 1);
    // The top level holds the storage, named as the phone names it.
    const PhonePath folder({QStringLiteral("Armazenamento interno"), QStringLiteral("DCIM")});
    EXPECT_EQ(top->first().path, *folder.parent());
    const auto dcim = backend->list(folder, {});
    ASSERT_TRUE(dcim);
    ASSERT_EQ(dcim->size(), 1);
    EXPECT_EQ(dcim->first().size, photo.size());

    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    const QString copy = local.filePath(QStringLiteral("cópia.jpg"));
    ASSERT_TRUE(backend->download(dcim->first().path, copy, {}));
    QFile read(copy);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), photo);

    const QByteArray note = "anotação\n";
    const QString source = local.filePath(QStringLiteral("nota.txt"));
    QFile written(source);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    ASSERT_EQ(written.write(note), note.size());
    written.close();
    const auto uploaded = backend->upload(source, folder, QStringLiteral("nota ã.txt"), {});
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->size, note.size());
    quint32 handle = 0;
    for (quint32 h = 1; h < driver->nextHandle(); ++h)
        if (const auto o = driver->object(h); o && o->name == QStringLiteral("nota ã.txt"))
            handle = h;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(driver->object(handle)->data, note);
    const auto again = backend->list(folder, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 2);
    EXPECT_TRUE(phone.claimedInterfaces().contains(0));

    backend->close({});
    umockdev_testbed_uevent(bed.testbed, phone.sysfsPath().constData(), "remove");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unplugged.isEmpty(); }, kLinkWaitMs));
    EXPECT_EQ(unplugged, QStringList{QStringLiteral("EMU60")});
}

}  // namespace
}  // namespace qv::phones
