// The USB camera device over the fake link: the session and its restriction, the catalogue, the device's events as
// delegate messages, the transfers and their refusals, and a phone unplugged. Also through the camera driver.
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "FakeUsbLink.h"
#include "Phones/ICCameraDriver.h"
#include "Phones/PTPUsbContainer.h"
#include "Phones/UsbCameraDevice.h"
#include "PhonesCore/PTPCodec.h"
#include "Platform/FileNameCodec.h"
#include "ScriptedCameraDevice.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using Codec = phonescore::PTPCodec;
using Op = phonescore::PTPCodec::Operation;
using UsbEvent = PTPUsbContainer::Event;
using test::FakeUsbLink;
using namespace std::chrono_literals;

constexpr quint32 kDeviceStorage = 0x10001;

/// Writes down every message as a line and lets a test wait for one.
class RecordingDelegate final : public CameraDeviceDelegate {
public:
    void deviceDidBecomeReadyWithCompleteContentCatalog(qsizetype count) override
    {
        note(QStringLiteral("ready %1").arg(count));
    }
    void cameraDeviceDidEnableAccessRestriction() override { note(QStringLiteral("restricted")); }
    void cameraDeviceDidRemoveAccessRestriction() override { note(QStringLiteral("lifted")); }
    void didRemoveDevice() override { note(QStringLiteral("removed")); }
    void deviceDidCloseSession(const std::optional<CameraDeviceError>&) override { note(QStringLiteral("closed")); }
    void cameraDeviceDidAddItems(const QList<CameraDeviceItemPtr>& items) override { note(u"added", items); }
    void cameraDeviceDidRemoveItems(const QList<CameraDeviceItemPtr>& items) override { note(u"gone", items); }
    void cameraDeviceDidRenameItems(const QList<CameraDeviceItemPtr>& items) override { note(u"renamed", items); }
    void cameraDeviceDidChangeCapability() override { note(QStringLiteral("capability")); }

    QStringList lines() const
    {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    /// Waits until `line` was written; the bound only limits a failing test.
    bool waitFor(const QString& line, qsizetype times = 1)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_lines.count(line) >= times; });
    }

private:
    void note(QStringView kind, const QList<CameraDeviceItemPtr>& items)
    {
        QStringList names;
        for (const auto& item : items)
            names.append(item->name().value_or(QString()));
        note(kind + u' ' + names.join(u','));
    }
    void note(const QString& line)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_lines.append(line);
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_lines;
};

FakeCameraDriver::Seed deviceSeed()
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kDeviceStorage, QStringLiteral("Interno")}, {0x20001, QStringLiteral("Cartão SD")}};
    seed.folders = {{QStringLiteral("Music")}};
    seed.files = {
        {{QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("a.jpg")}, QByteArray("aaaa")},
        {{QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("b.jpg")}, QByteArray(70000, 'b')},
        {{QStringLiteral("notas.txt")}, QByteArray("olá")},
        // Names no folder can hold: left out of the catalogue.
        {{QStringLiteral("DCIM"), QStringLiteral("x/y.jpg")}, QByteArray("x")},
        {{QStringLiteral(".."), QStringLiteral("escape.txt")}, QByteArray("x")},
    };
    return seed;
}

struct DeviceRig {
    explicit DeviceRig(FakeCameraDriver::Seed seed = deviceSeed(), int packet = 512,
                       UsbCameraDevice::Options deviceOptions = options())
        : driver(std::make_shared<FakeCameraDriver>(std::move(seed))),
          link(std::make_shared<FakeUsbLink>(driver, packet)), device(UsbCameraDevice::make(link, deviceOptions))
    {
        device->setDelegate(delegate);
    }
    static UsbCameraDevice::Options options()
    {
        UsbCameraDevice::Options o;
        o.channel.chunkSize = qsizetype(16) << 10;
        o.eventPoll = 20ms;
        return o;
    }

    std::optional<CameraDeviceError> open()
    {
        std::promise<std::optional<CameraDeviceError>> done;
        device->requestOpenSession([&done](std::optional<CameraDeviceError> e) { done.set_value(e); });
        return done.get_future().get();
    }
    std::optional<CameraDeviceError> close()
    {
        std::promise<std::optional<CameraDeviceError>> done;
        device->requestCloseSession([&done](std::optional<CameraDeviceError> e) { done.set_value(e); });
        return done.get_future().get();
    }
    /// Every listed item as "a/b/c" (folders with a final "/") in tree order.
    QStringList tree()
    {
        QStringList out;
        device->readItemTree(
            [&out](const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>& media) {
                EXPECT_TRUE(media.isEmpty());
                std::function<void(const QList<CameraDeviceItemPtr>&, const QString&)> walk =
                    [&](const QList<CameraDeviceItemPtr>& items, const QString& prefix) {
                        for (const auto& item : items) {
                            const QString path = prefix + item->name().value_or(QString());
                            out.append(item->isFolder() ? path + u'/' : path);
                            if (item->contents)
                                walk(*item->contents, path + u'/');
                        }
                    };
                walk(contents, QString());
            });
        return out;
    }
    CameraDeviceItemPtr item(const QString& name)
    {
        CameraDeviceItemPtr found;
        device->readItemTree([&](const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>&) {
            QList<CameraDeviceItemPtr> all = contents;
            for (qsizetype i = 0; i < all.size(); ++i) {
                if (all[i]->name() == name)
                    found = all[i];
                if (all[i]->contents)
                    all.append(*all[i]->contents);
            }
        });
        return found;
    }
    std::optional<CameraDeviceError> download(const CameraDeviceItemPtr& file, const QString& folder,
                                              const QString& name, std::stop_token stop = {})
    {
        std::optional<CameraDeviceError> result;
        bool called = false;
        device->requestDownload(
            file, folder, name, true,
            [&](std::optional<CameraDeviceError> e) {
                result = e;
                called = true;
            },
            stop);
        EXPECT_TRUE(called);
        return result;
    }
    QList<quint16> operations() const
    {
        QList<quint16> out;
        for (const auto& c : link->commands())
            out.append(c.operation);
        return out;
    }
    quint32 handleOf(const QString& name) const
    {
        for (quint32 h = 1; h < driver->nextHandle(); ++h)
            if (const auto o = driver->object(h); o && o->name == name)
                return h;
        return 0;
    }

    qv::test::LogCapture capture;
    std::shared_ptr<FakeCameraDriver> driver;
    std::shared_ptr<FakeUsbLink> link;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<UsbCameraDevice> device;
};

const QStringList kDeviceTree{
    QStringLiteral("Music/"),
    QStringLiteral("DCIM/"),
    QStringLiteral("notas.txt"),
    QStringLiteral("DCIM/Camera/"),
    QStringLiteral("DCIM/Camera/a.jpg"),
    QStringLiteral("DCIM/Camera/b.jpg"),
};

QString phoneErrorName(const std::optional<CameraDeviceError>& error)
{
    return error ? phonescore::messageKey(translateCameraDeviceError(*error)) : QStringLiteral("none");
}

TEST(UsbCameraDeviceTest, OpeningReadsTheFirstStorageFolderByFolderAndTellsTheCatalogueComplete)
{
    DeviceRig rig;
    EXPECT_EQ(rig.open(), std::nullopt);
    // Breadth first, each folder's children after it; the names that cannot be entries are left out.
    QStringList tree = rig.tree();
    std::sort(tree.begin(), tree.end());
    QStringList expected = kDeviceTree;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(rig.delegate->lines(), QStringList{QStringLiteral("ready 3")});
    const auto commands = rig.link->commands();
    ASSERT_GE(commands.size(), 3);
    EXPECT_EQ(commands[0].operation, Op::openSession);
    EXPECT_EQ(commands[0].transactionID, 0u);
    EXPECT_EQ(commands[1].operation, Op::getDeviceInfo);
    EXPECT_EQ(commands[2].operation, Op::getStorageIDs);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(commands[i].transactionID, quint32(i));
        }
        // Never "all objects" (parent 0), and only the first storage.
        if (commands[i].operation == Op::getObjectHandles) {
            EXPECT_EQ(commands[i].params.value(0), kDeviceStorage);
            EXPECT_NE(commands[i].params.value(2), 0u);
        }
    }
    EXPECT_EQ(rig.link->claims(), 1);
    EXPECT_TRUE(rig.device->canDeleteOneFile());
    EXPECT_TRUE(rig.device->canAcceptPTPCommands());

    EXPECT_EQ(rig.close(), std::nullopt);
    EXPECT_FALSE(rig.link->sessionOpen());
    EXPECT_EQ(rig.operations().last(), Op::closeSession);
    EXPECT_TRUE(rig.tree().isEmpty());
    EXPECT_EQ(rig.delegate->lines().last(), QStringLiteral("closed"));
}

TEST(UsbCameraDeviceTest, ASessionLeftOpenIsClosedAndOpenedAgain)
{
    DeviceRig rig;
    rig.link->answerNextOpen(PTPUsbContainer::Response::sessionAlreadyOpen);
    EXPECT_EQ(rig.open(), std::nullopt);
    EXPECT_EQ(rig.operations().first(3), (QList<quint16>{Op::openSession, Op::closeSession, Op::openSession}));
    EXPECT_EQ(rig.link->commands()[2].transactionID, 0u);
    EXPECT_EQ(rig.delegate->lines(), QStringList{QStringLiteral("ready 3")});
}

TEST(UsbCameraDeviceTest, ARestrictedPhoneSendsTheRestrictionAndStoreAddedLiftsItWithAFreshCatalogue)
{
    struct Case {
        const char* name;
        std::function<void(FakeUsbLink&)> restrict;
    };
    const Case cases[] = {
        {"no storages", [](FakeUsbLink& l) { l.restrict(); }},
        {"store not available", [](FakeUsbLink& l) { l.restrict(PTPUsbContainer::Response::storeNotAvailable); }},
        {"storages busy", [](FakeUsbLink& l) { l.restrict(PTPUsbContainer::Response::deviceBusy); }},
        {"session busy", [](FakeUsbLink& l) { l.answerNextOpen(PTPUsbContainer::Response::deviceBusy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRig rig;
        c.restrict(*rig.link);
        EXPECT_EQ(phoneErrorName(rig.open()), QStringLiteral("phones.error.locked"));
        EXPECT_EQ(rig.delegate->lines(), QStringList{QStringLiteral("restricted")});
        EXPECT_TRUE(rig.tree().isEmpty());
        rig.link->lift();
        rig.link->sendEvent(UsbEvent::storeAdded, {kDeviceStorage});
        ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("capability")));
        EXPECT_EQ(rig.delegate->lines(), (QStringList{QStringLiteral("restricted"), QStringLiteral("lifted"),
                                                      QStringLiteral("ready 3"), QStringLiteral("capability")}));
        EXPECT_EQ(rig.tree().size(), kDeviceTree.size());
    }
}

TEST(UsbCameraDeviceTest, ThroughTheDriverALockedPhoneFailsTheOpenAndUnlockingMakesItReady)
{
    DeviceRig rig;
    rig.link->restrict();
    // The driver's waits on a test clock: each 50 ms poll takes 5 ms, so the 2 s grace passes quickly and the
    // 60 s deadline still leaves the device seconds to build its catalogue.
    test::SharedTestClock clock;
    auto driver =
        ICCameraDriver::make(rig.device, clock.function(), [&clock](std::chrono::nanoseconds d, std::stop_token) {
            clock.advance(d);
            std::this_thread::sleep_for(5ms);
        });
    std::mutex eventsMutex;
    std::condition_variable eventsChanged;
    QList<ICCameraDriver::Event> events;
    driver->setOnEvent([&](const ICCameraDriver::Event& e) {
        {
            const std::lock_guard lock(eventsMutex);
            events.append(e);
        }
        eventsChanged.notify_all();
    });
    const auto opened = driver->openSession({});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), PhoneError::locked);

    rig.link->lift();
    rig.link->sendEvent(UsbEvent::storeAdded, {kDeviceStorage});
    {
        std::unique_lock lock(eventsMutex);
        ASSERT_TRUE(eventsChanged.wait_for(
            lock, 30s, [&] { return events.contains(ICCameraDriver::Event(ICCameraDriver::CatalogReady{3})); }));
    }
    // The next open finds the catalogue that the lifted restriction started.
    ASSERT_TRUE(driver->openSession({}));
    EXPECT_TRUE(driver->isCatalogReady());
    const auto snapshot = driver->snapshot({});
    QStringList paths;
    for (const auto& item : snapshot)
        paths.append(item.components.join(u'/') + (item.isFolder ? QStringLiteral("/") : QString()));
    std::sort(paths.begin(), paths.end());
    QStringList expected = kDeviceTree;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    const std::lock_guard lock(eventsMutex);
    EXPECT_TRUE(events.contains(ICCameraDriver::Event(ICCameraDriver::AccessRestriction{true})));
    EXPECT_TRUE(events.contains(ICCameraDriver::Event(ICCameraDriver::AccessRestriction{false})));
    EXPECT_TRUE(events.contains(ICCameraDriver::Event(ICCameraDriver::CatalogReady{3})));
}

TEST(UsbCameraDeviceTest, EventsBecomeItemAndCapabilityMessages)
{
    DeviceRig rig;
    ASSERT_EQ(rig.open(), std::nullopt);

    // A new photo: announced, read and placed in its folder.
    const quint32 camera = rig.handleOf(QStringLiteral("Camera"));
    auto info = Codec::encodeObjectInfo(Codec::ObjectInfo::file(QStringLiteral("c.jpg"), 0, kDeviceStorage, camera));
    ASSERT_TRUE(info);
    const auto made = rig.driver->sendPTP(Codec::command(Op::sendObjectInfo, {kDeviceStorage, camera}), *info, {});
    ASSERT_TRUE(made);
    const quint32 added = Codec::response(made->response)->params.value(2);
    rig.link->sendEvent(UsbEvent::objectAdded, {added});
    ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("added c.jpg")));
    EXPECT_TRUE(rig.tree().contains(QStringLiteral("DCIM/Camera/c.jpg")));

    // A rename made on the phone.
    QByteArray name;
    ASSERT_TRUE(Codec::appendString(name, QStringLiteral("d.jpg")));
    ASSERT_TRUE(
        rig.driver->sendPTP(Codec::command(Op::setObjectPropValue, {added, Codec::objectFileNameProperty}), name, {}));
    rig.link->sendEvent(UsbEvent::objectInfoChanged, {added});
    ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("renamed d.jpg")));
    EXPECT_TRUE(rig.tree().contains(QStringLiteral("DCIM/Camera/d.jpg")));

    // A folder removed on the phone takes its files along.
    rig.link->sendEvent(UsbEvent::objectRemoved, {camera});
    ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("gone Camera")));
    EXPECT_EQ(rig.tree(),
              (QStringList{QStringLiteral("Music/"), QStringLiteral("notas.txt"), QStringLiteral("DCIM/")}));

    // Unknown objects and other events change nothing; the storage and device events tell the capabilities.
    rig.link->sendEvent(UsbEvent::objectRemoved, {9999});
    rig.link->sendEvent(0x4006, {1});
    rig.link->sendRawEvent(QByteArray(7, '\x01'));
    rig.link->sendEvent(UsbEvent::objectAdded, {});
    rig.link->sendEvent(UsbEvent::storeRemoved, {0x20001});
    rig.link->sendEvent(UsbEvent::deviceInfoChanged, {});
    rig.link->sendEvent(UsbEvent::storeAdded, {0x20001});
    // Events are followed one after another: once the last has been, so have those before it.
    ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("capability"), 3));
    EXPECT_EQ(rig.delegate->lines(), (QStringList{QStringLiteral("ready 3"), QStringLiteral("added c.jpg"),
                                                  QStringLiteral("renamed d.jpg"), QStringLiteral("gone Camera")}
                                      + QStringList(3, QStringLiteral("capability"))));
}

TEST(UsbCameraDeviceTest, DownloadsGoIntoTheFolderUnderTheNameAndNowhereElse)
{
    DeviceRig rig;
    ASSERT_EQ(rig.open(), std::nullopt);
    QTemporaryDir dir;
    // A folder and names with non-ASCII text, bytes that are not UTF-8 and a line feed.
    const QString folder = dir.path() + QStringLiteral("/Transferências");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString odd = FileNameCodec::decode(QByteArray("foto\xff\nçã.jpg"));
    const auto b = rig.item(QStringLiteral("b.jpg"));
    ASSERT_TRUE(b);
    EXPECT_EQ(rig.download(b, folder, odd), std::nullopt);
    // Read by its bytes: the name is not UTF-8.
    const auto contents = [&] {
        QFile written;
        const int fd = ::open(FileNameCodec::encode(QString(folder + u'/' + odd)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || !written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return QByteArray("(missing)");
        return written.readAll();
    };
    EXPECT_EQ(contents(), QByteArray(70000, 'b'));

    // An existing file is replaced.
    EXPECT_EQ(rig.download(rig.item(QStringLiteral("a.jpg")), folder, odd), std::nullopt);
    EXPECT_EQ(contents(), QByteArray("aaaa"));

    for (const QString& bad : {QStringLiteral("../fora.jpg"), QStringLiteral("a/b.jpg"), QStringLiteral(".."),
                               QStringLiteral("."), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(phoneErrorName(rig.download(b, folder, bad)), QStringLiteral("phones.error.unknown"));
    }
    // A link planted under the name is not followed.
    const QString outside = dir.path() + QStringLiteral("/fora.txt");
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.jpg")));
    EXPECT_EQ(phoneErrorName(rig.download(b, folder, QStringLiteral("link.jpg"))),
              QStringLiteral("phones.error.unknown"));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    // The folder holds the download and the planted link, counted by their bytes.
    int entries = 0;
    if (DIR* listing = ::opendir(FileNameCodec::encode(folder).constData())) {
        while (const dirent* entry = ::readdir(listing))
            entries += std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
        ::closedir(listing);
    }
    EXPECT_EQ(entries, 2);

    // Folders and items without a handle are no files.
    EXPECT_EQ(phoneErrorName(rig.download(rig.item(QStringLiteral("DCIM")), folder, QStringLiteral("x"))),
              QStringLiteral("phones.error.notFound"));
}

TEST(UsbCameraDeviceTest, AGibibyteDownloadReachesTheDiskThroughChunkSizedReads)
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kDeviceStorage, QStringLiteral("Interno")}};
    const qint64 size = qint64(1) << 30;
    seed.patternedFiles = {{{QStringLiteral("video.mp4")}, size}};
    DeviceRig rig(seed);
    ASSERT_EQ(rig.open(), std::nullopt);
    QTemporaryDir dir;
    EXPECT_EQ(rig.download(rig.item(QStringLiteral("video.mp4")), dir.path(), QStringLiteral("video.mp4")),
              std::nullopt);
    // The host never asked for more than one chunk at a time: that chunk is all the transfer held.
    EXPECT_LE(rig.link->largestReadCapacity(), DeviceRig::options().channel.chunkSize);
    const QByteArray path = FileNameCodec::encode(QString(dir.path() + QStringLiteral("/video.mp4")));
    struct stat info {};
    ASSERT_EQ(::stat(path.constData(), &info), 0);
    EXPECT_EQ(qint64(info.st_size), size);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const qint64 at : {qint64(0), (qint64(1) << 29) + 7, size - 16}) {
        char got[16];
        ASSERT_EQ(::pread(fd, got, sizeof got, at), qint64(sizeof got));
        EXPECT_EQ(QByteArray(got, sizeof got), FakeCameraDriver::pattern(quint64(at), sizeof got)) << at;
    }
    ::close(fd);
}

TEST(UsbCameraDeviceTest, ADownloadThatFailsOrIsStoppedLeavesNoFile)
{
    DeviceRig rig;
    ASSERT_EQ(rig.open(), std::nullopt);
    QTemporaryDir dir;
    const auto b = rig.item(QStringLiteral("b.jpg"));
    std::stop_source stop;
    stop.request_stop();
    rig.link->splitDataIn(1000);
    EXPECT_EQ(phoneErrorName(rig.download(b, dir.path(), QStringLiteral("b.jpg"), stop.get_token())),
              QStringLiteral("phones.error.unknown"));
    EXPECT_GE(rig.link->cancels(), 1);
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/b.jpg")));
    // The device is usable again.
    EXPECT_EQ(rig.download(b, dir.path(), QStringLiteral("b.jpg")), std::nullopt);
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/b.jpg")).size(), 70000);
}

// The file on the phone no longer matches its object (it grew, or the catalogue says more than the phone sends):
// the download stops at the object's size, fails, and leaves nothing under the name.
TEST(UsbCameraDeviceTest, ADownloadStopsAtTheObjectsSizeAndFailsWithoutAFile)
{
    struct Case {
        const char* name;
        qint64 grownBy;                 // bytes the phone added to a.jpg ("aaaa") behind the catalogue's back
        std::optional<qint64> claimed;  // the size the catalogue holds instead of 4
        bool unknownLength;
    };
    const Case cases[] = {
        {"longer, announced", 600000, std::nullopt, false},
        {"longer, of unknown length until a short packet", 600000, std::nullopt, true},
        {"one byte longer, of unknown length", 1, std::nullopt, true},
        {"shorter than the catalogue says", 0, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRig rig;
        ASSERT_EQ(rig.open(), std::nullopt);
        const auto a = rig.item(QStringLiteral("a.jpg"));
        ASSERT_TRUE(a);
        if (c.grownBy > 0) {
            const auto params = Codec::partialParams(a->ptpHandle, 4, quint32(c.grownBy));
            ASSERT_TRUE(rig.driver->sendPTP(Codec::command(Op::beginEditObject, {a->ptpHandle}), std::nullopt, {}));
            ASSERT_TRUE(rig.driver->sendPTP(Codec::command(Op::sendPartialObject, {params.begin(), params.end()}),
                                            QByteArray(c.grownBy, 'z'), {}));
            ASSERT_TRUE(rig.driver->sendPTP(Codec::command(Op::endEditObject, {a->ptpHandle}), std::nullopt, {}));
            ASSERT_EQ(rig.driver->size({QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("a.jpg")}),
                      4 + c.grownBy);
        }
        if (c.claimed)
            a->size = c.claimed;  // no reader meanwhile: the device is idle
        rig.link->announceUnknownLength(c.unknownLength);
        QTemporaryDir dir;
        const qint64 before = rig.link->bytesIn();
        EXPECT_EQ(phoneErrorName(rig.download(a, dir.path(), QStringLiteral("a.jpg"))),
                  QStringLiteral("phones.error.unknown"));
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/a.jpg")));
        EXPECT_LE(rig.link->bytesIn() - before, 2 * DeviceRig::options().channel.chunkSize);
        // The phone is read again as before.
        rig.link->announceUnknownLength(false);
        EXPECT_EQ(rig.download(rig.item(QStringLiteral("b.jpg")), dir.path(), QStringLiteral("b.jpg")), std::nullopt);
        EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/b.jpg")).size(), 70000);
    }
}

// At the item cap the walk ends: no folder is listed and no object read after it, and it says so once.
TEST(UsbCameraDeviceTest, TheCatalogueStopsWalkingAtItsItemCap)
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kDeviceStorage, QStringLiteral("Interno")}};
    for (const char* folder : {"A", "B", "C", "D"})
        seed.files.insert({QString::fromLatin1(folder), QStringLiteral("f.txt")}, QByteArray("f"));
    UsbCameraDevice::Options capped = DeviceRig::options();
    capped.maxItems = 6;  // the four folders and two of their files
    DeviceRig rig(seed, 512, capped);
    ASSERT_EQ(rig.open(), std::nullopt);
    EXPECT_EQ(rig.tree().size(), 6);
    EXPECT_EQ(rig.operations().count(Op::getObjectHandles), 3);  // the top level, A and B
    EXPECT_EQ(rig.operations().count(Op::getObjectInfo), 6);
    EXPECT_EQ(rig.capture.messages(QStringLiteral("app.quorvelle.phones"))
                  .count(QStringLiteral("catálogo USB cortado em 6 itens")),
              1);
    EXPECT_EQ(rig.delegate->lines(), QStringList{QStringLiteral("ready 2")});
}

TEST(UsbCameraDeviceTest, UnpluggingMidTransferFailsDisconnectedWithTheRemovalMessage)
{
    DeviceRig rig;
    auto driver = ICCameraDriver::make(rig.device);
    // The driver is the delegate now; a second one cannot watch, so the driver's own state tells.
    ASSERT_TRUE(driver->openSession({}));
    const auto snapshot = driver->snapshot({});
    const auto b = std::find_if(snapshot.cbegin(), snapshot.cend(), [](const CameraItemSnapshot& s) {
        return s.components.endsWith(QStringLiteral("b.jpg"));
    });
    ASSERT_NE(b, snapshot.cend());
    QTemporaryDir dir;
    // The removal reaches the driver from the link's side, not necessarily before the transfer's failure.
    std::promise<void> removal;
    auto removed = removal.get_future();
    driver->setOnEvent([&removal, once = std::make_shared<std::once_flag>()](const ICCameraDriver::Event& e) {
        if (std::holds_alternative<ICCameraDriver::Removed>(e))
            std::call_once(*once, [&] { removal.set_value(); });
    });
    rig.link->unplugAfter(20000);
    const auto downloaded = driver->download(b->id, dir.path(), QStringLiteral("b.jpg"), {});
    ASSERT_FALSE(downloaded);
    EXPECT_EQ(downloaded.error(), PhoneError::disconnected);
    ASSERT_EQ(removed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(driver->isCatalogReady());
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/b.jpg")));
    const auto reopened = driver->openSession({});
    ASSERT_FALSE(reopened);
    EXPECT_EQ(reopened.error(), PhoneError::disconnected);
    const auto sent = driver->sendPTP(Codec::command(Op::getDeviceInfo), std::nullopt, {});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error(), PhoneError::disconnected);
}

TEST(UsbCameraDeviceTest, TheRemovalMessageComesOnceWhateverTellsIt)
{
    DeviceRig rig;
    ASSERT_EQ(rig.open(), std::nullopt);
    rig.link->unplug();
    ASSERT_TRUE(rig.delegate->waitFor(QStringLiteral("removed")));
    rig.device->deviceRemoved();
    EXPECT_EQ(phoneErrorName(rig.open()), QStringLiteral("phones.error.disconnected"));
    EXPECT_EQ(rig.delegate->lines().count(QStringLiteral("removed")), 1);
    EXPECT_TRUE(rig.tree().isEmpty());
}

TEST(UsbCameraDeviceTest, AnInterfaceHeldByAnotherProgramIsBusy)
{
    DeviceRig rig;
    rig.link->setClaimStatus(UsbStatus::busy);
    EXPECT_EQ(phoneErrorName(rig.open()), QStringLiteral("phones.error.busy"));
    EXPECT_TRUE(rig.link->commands().isEmpty());
    rig.link->setClaimStatus(UsbStatus::ok);
    EXPECT_EQ(rig.open(), std::nullopt);
    EXPECT_EQ(rig.link->claims(), 2);
}

TEST(UsbCameraDeviceTest, ThumbnailsDeletionAndPassThrough)
{
    FakeCameraDriver::Seed noDelete = deviceSeed();
    noDelete.operations.remove(Op::deleteObject);
    DeviceRig withoutDelete(noDelete);
    ASSERT_EQ(withoutDelete.open(), std::nullopt);
    EXPECT_FALSE(withoutDelete.device->canDeleteOneFile());

    DeviceRig rig;
    ASSERT_EQ(rig.open(), std::nullopt);
    const auto a = rig.item(QStringLiteral("a.jpg"));
    const auto b = rig.item(QStringLiteral("b.jpg"));
    rig.link->setThumbnail(a->ptpHandle, QByteArray("\xff\xd8miniatura", 12));
    std::optional<QByteArray> thumb;
    std::optional<CameraDeviceError> error;
    rig.device->requestThumbnail(a, 160,
                                 [&](std::optional<QByteArray> t, std::optional<CameraDeviceError> e) {
                                     thumb = t;
                                     error = e;
                                 },
                                 {});
    EXPECT_EQ(thumb, QByteArray("\xff\xd8miniatura", 12));
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(rig.operations().last(), Op::getThumb);
    // No thumbnail: a failure the driver takes for none.
    rig.device->requestThumbnail(b, 160,
                                 [&](std::optional<QByteArray> t, std::optional<CameraDeviceError> e) {
                                     thumb = t;
                                     error = e;
                                 },
                                 {});
    EXPECT_EQ(thumb, std::nullopt);
    EXPECT_EQ(phoneErrorName(error), QStringLiteral("phones.error.unknown"));

    rig.device->requestDelete({b}, [&](std::optional<CameraDeviceError> e) { error = e; }, {});
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(rig.link->commands().last().operation, Op::deleteObject);
    EXPECT_EQ(rig.link->commands().last().params, (QList<quint32>{b->ptpHandle, 0}));
    EXPECT_FALSE(rig.tree().contains(QStringLiteral("DCIM/Camera/b.jpg")));
    EXPECT_FALSE(rig.driver->exists({QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(rig.delegate->lines().last(), QStringLiteral("gone b.jpg"));
    rig.device->requestDelete({b}, [&](std::optional<CameraDeviceError> e) { error = e; }, {});
    EXPECT_NE(error, std::nullopt);

    QByteArray data;
    QByteArray response;
    rig.device->requestSendPTP(Codec::command(Op::getObject, {a->ptpHandle}), std::nullopt,
                               [&](QByteArray d, QByteArray r, std::optional<CameraDeviceError> e) {
                                   data = d;
                                   response = r;
                                   error = e;
                               },
                               {});
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(data, QByteArray("aaaa"));
    // The response as it came, numbered by the wire.
    EXPECT_EQ(response, PTPUsbContainer::message(PTPUsbContainer::Type::response, Codec::Response::ok,
                                                 rig.link->commands().last().transactionID));
}

}  // namespace
}  // namespace qv::phones
