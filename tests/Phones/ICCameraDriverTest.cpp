#include <condition_variable>
#include <thread>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/ICCameraDriver.h"
#include "ScriptedCameraDevice.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using test::ScriptedCameraDevice;
using namespace std::chrono_literals;

// A driver over a scripted device whose waits run on a test clock: every pause advances the clock by its length
// and then runs the actions due by then, so an open's whole wait passes without the test waiting at all.
struct DriverRig {
    qv::test::LogCapture capture;
    test::SharedTestClock clock;
    std::shared_ptr<ScriptedCameraDevice> device = std::make_shared<ScriptedCameraDevice>();
    SteadyClock::time_point start = clock.now();
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> due;
    std::atomic<int> pauses = 0;
    std::shared_ptr<ICCameraDriver> driver =
        ICCameraDriver::make(device, clock.function(), [this](std::chrono::nanoseconds d, std::stop_token) {
            clock.advance(d);
            ++pauses;
            runDue();
        });
    std::mutex eventsMutex;
    QList<ICCameraDriver::Event> events;

    DriverRig()
    {
        driver->setOnEvent([this](const ICCameraDriver::Event& e) {
            const std::lock_guard lock(eventsMutex);
            events.append(e);
        });
    }

    void at(std::chrono::milliseconds when, std::function<void()> action) { due.emplace_back(when, std::move(action)); }
    void runDue()
    {
        const auto elapsed = clock.now() - start;
        for (auto& [when, action] : due)
            if (action && when <= elapsed)
                std::exchange(action, nullptr)();
    }
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
    }
    CameraDeviceDelegate& to() { return *driver; }
    QList<ICCameraDriver::Event> takeEvents()
    {
        const std::lock_guard lock(eventsMutex);
        return std::exchange(events, {});
    }
};

TEST(ICCameraDriverTest, OpenEndsByOneOfItsExits)
{
    const CameraDeviceFailure busyCode{QString::fromLatin1(kCameraDeviceErrorDomain), -9954};
    struct Case {
        const char* what;
        std::function<void(DriverRig&)> script;
        std::optional<PhoneError> result;  // none: opened
        std::chrono::milliseconds ends;
        int requests;
    } const cases[] = {
        {"the catalogue after a second",
         [](DriverRig& r) { r.at(1000ms, [&r] { r.to().deviceDidBecomeReadyWithCompleteContentCatalog(3); }); },
         std::nullopt, 1000ms, 1},
        {"a restriction shorter than the grace",
         [](DriverRig& r) {
             r.at(100ms, [&r] { r.to().cameraDeviceDidEnableAccessRestriction(); });
             r.at(2050ms, [&r] { r.to().cameraDeviceDidRemoveAccessRestriction(); });
             r.at(2500ms, [&r] { r.to().deviceDidBecomeReadyWithCompleteContentCatalog(0); });
         },
         std::nullopt, 2500ms, 1},
        {"a restriction that stays, repeated",
         [](DriverRig& r) {
             r.at(100ms, [&r] { r.to().cameraDeviceDidEnableAccessRestriction(); });
             r.at(1500ms, [&r] { r.to().cameraDeviceDidEnableAccessRestriction(); });
         },
         PhoneError::locked, 2100ms, 1},
        {"no catalogue before the deadline", [](DriverRig&) {}, PhoneError::busy, 60000ms, 1},
        {"unplugged while waiting", [](DriverRig& r) { r.at(300ms, [&r] { r.to().didRemoveDevice(); }); },
         PhoneError::disconnected, 300ms, 1},
        {"a failure the device reports",
         [busyCode](DriverRig& r) { r.at(200ms, [&r, busyCode] { r.device->completeOpen(busyCode); }); },
         PhoneError::busy, 200ms, 1},
        {"a failure of another domain",
         [](DriverRig& r) { r.at(200ms, [&r] {
                                r.device->completeOpen(CameraDeviceFailure{u"x"_qs, -9958});
                            }); },
         PhoneError::unknown, 200ms, 1},
        {"a locked completion is ignored",
         [](DriverRig& r) {
             r.at(200ms, [&r] { r.device->completeOpen(PhoneError::locked); });
             r.at(700ms, [&r] { r.to().deviceDidBecomeReadyWithCompleteContentCatalog(1); });
         },
         std::nullopt, 700ms, 1},
        {"a successful completion is no catalogue",
         [](DriverRig& r) {
             r.at(100ms, [&r] { r.device->completeOpen(); });
             r.at(400ms, [&r] { r.to().deviceDidBecomeReadyWithCompleteContentCatalog(1); });
         },
         std::nullopt, 400ms, 1},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        c.script(rig);
        const auto opened = rig.driver->openSession({});
        EXPECT_EQ(opened.has_value(), !c.result) << c.what;
        if (c.result && !opened)
            EXPECT_EQ(opened.error(), *c.result) << c.what;
        EXPECT_EQ(rig.elapsed(), c.ends) << c.what;
        EXPECT_EQ(rig.device->openRequests(), c.requests) << c.what;
    }
}

TEST(ICCameraDriverTest, OpenAfterReadinessFailureAndRemoval)
{
    DriverRig rig;
    rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(2);
    EXPECT_TRUE(rig.driver->openSession({})) << "ready at once";
    EXPECT_EQ(rig.device->openRequests(), 0);
    EXPECT_EQ(rig.pauses.load(), 0);

    DriverRig failing;
    failing.at(50ms, [&failing] { failing.device->completeOpen(PhoneError::busy); });
    EXPECT_EQ(failing.driver->openSession({}).error(), PhoneError::busy);
    failing.at(100ms, [&failing] { failing.to().deviceDidBecomeReadyWithCompleteContentCatalog(0); });
    EXPECT_TRUE(failing.driver->openSession({})) << "a failure lets the next open ask again";
    EXPECT_EQ(failing.device->openRequests(), 2);

    DriverRig gone;
    gone.to().didRemoveDevice();
    EXPECT_EQ(gone.driver->openSession({}).error(), PhoneError::disconnected);
    EXPECT_EQ(gone.device->openRequests(), 0);
    EXPECT_FALSE(gone.driver->isCatalogReady());
    gone.to().deviceDidBecomeReadyWithCompleteContentCatalog(1);
    EXPECT_FALSE(gone.driver->isCatalogReady()) << "removal is final";
    EXPECT_EQ(gone.takeEvents(),
              (QList<ICCameraDriver::Event>{ICCameraDriver::Removed{}, ICCameraDriver::CatalogReady{1}}));
}

TEST(ICCameraDriverTest, AStoppedOpenStillEndsByAnExit)
{
    DriverRig rig;
    std::stop_source stop;
    stop.request_stop();
    rig.at(500ms, [&rig] { rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(1); });
    EXPECT_TRUE(rig.driver->openSession(stop.get_token()));
    EXPECT_EQ(rig.elapsed(), 500ms);
}

TEST(ICCameraDriverTest, TwoWaitingCallersShareOneRequest)
{
    // Each caller pauses on its own thread; the second is started from inside the first's first pause, and the
    // catalogue arrives once the second has paused too.
    test::SharedTestClock clock;
    auto device = std::make_shared<ScriptedCameraDevice>();
    std::mutex mutex;
    std::condition_variable changed;
    int secondPauses = 0;
    bool delivered = false;
    std::thread second;
    std::shared_ptr<ICCameraDriver> driver;
    const auto firstThread = std::this_thread::get_id();
    bool started = false;
    driver = ICCameraDriver::make(device, clock.function(), [&](std::chrono::nanoseconds d, std::stop_token) {
        clock.advance(d);
        if (std::this_thread::get_id() != firstThread) {
            // The second caller stays in its pause until the catalogue came.
            std::unique_lock lock(mutex);
            ++secondPauses;
            changed.notify_all();
            changed.wait(lock, [&] { return delivered; });
            return;
        }
        if (!std::exchange(started, true)) {
            second = std::thread([&driver] { EXPECT_TRUE(driver->openSession({})); });
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return secondPauses > 0; });
            lock.unlock();
            driver->deviceDidBecomeReadyWithCompleteContentCatalog(4);
            lock.lock();
            delivered = true;
            changed.notify_all();
        }
    });
    EXPECT_TRUE(driver->openSession({}));
    second.join();
    EXPECT_EQ(device->openRequests(), 1);
}

TEST(ICCameraDriverTest, RefreshesWithAndWithoutASession)
{
    DriverRig rig;
    // Without a session: marked stale for the next open.
    rig.driver->refreshCatalog();
    EXPECT_TRUE(rig.driver->isCatalogStale());
    EXPECT_EQ(rig.device->closeRequests(), 0);
    EXPECT_EQ(rig.takeEvents(), QList<ICCameraDriver::Event>{ICCameraDriver::CatalogChanged{}});

    rig.at(50ms, [&rig] { rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(5); });
    ASSERT_TRUE(rig.driver->openSession({}));
    EXPECT_FALSE(rig.driver->isCatalogStale());
    EXPECT_EQ(rig.driver->catalogGeneration(), 1);

    // With one: closed and opened again; a refresh under way ignores another.
    rig.device->holdCloses = true;
    rig.driver->refreshCatalog();
    rig.driver->refreshCatalog();
    EXPECT_EQ(rig.device->closeRequests(), 1);
    EXPECT_FALSE(rig.driver->isCatalogReady());
    rig.to().deviceDidCloseSession(std::nullopt);  // the refresh's own close leaves the session requested
    ASSERT_TRUE(rig.device->completeClose());
    EXPECT_EQ(rig.device->openRequests(), 2) << "the reopen";
    rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(6);
    EXPECT_TRUE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->catalogGeneration(), 2);
    // A close of the device's own now ends the session: the next open asks anew.
    rig.to().deviceDidCloseSession(CameraDeviceFailure{u"x"_qs, 1});
    EXPECT_FALSE(rig.driver->isCatalogReady());
    rig.at(rig.elapsed() + 50ms, [&rig] { rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(6); });
    ASSERT_TRUE(rig.driver->openSession({}));
    EXPECT_EQ(rig.device->openRequests(), 3);

    // Removed while the refresh's close is outstanding: no reopen.
    rig.driver->refreshCatalog();
    rig.to().didRemoveDevice();
    ASSERT_TRUE(rig.device->completeClose());
    EXPECT_EQ(rig.device->openRequests(), 3);
    rig.driver->refreshCatalog();
    EXPECT_EQ(rig.device->closeRequests(), 2);
}

TEST(ICCameraDriverTest, CapabilityChangeRefreshesOnlyAnEmptyCatalogue)
{
    struct Case {
        const char* what;
        std::optional<int> catalogueFiles;  // none: no complete catalogue yet
        bool session;
        int closes;
        bool stale;
    } const cases[] = {
        {"before any catalogue", std::nullopt, true, 0, false},
        {"after a catalogue with files", 3, true, 0, false},
        {"after an empty catalogue, with a session", 0, true, 1, false},
        {"after an empty catalogue, without a session", 0, false, 0, true},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        if (c.catalogueFiles && c.session) {
            rig.at(50ms, [&rig, &c] { rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(*c.catalogueFiles); });
            ASSERT_TRUE(rig.driver->openSession({})) << c.what;
        } else if (c.catalogueFiles) {
            rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(*c.catalogueFiles);
        }
        rig.takeEvents();
        rig.to().cameraDeviceDidChangeCapability();
        EXPECT_EQ(rig.device->closeRequests(), c.closes) << c.what;
        EXPECT_EQ(rig.driver->isCatalogStale(), c.stale) << c.what;
        EXPECT_EQ(rig.takeEvents().size(), c.stale ? 1 : 0) << c.what;
    }
}

TEST(ICCameraDriverTest, ChangesBeforeAndAfterTheFirstSnapshot)
{
    DriverRig rig;
    const auto dcim = ScriptedCameraDevice::folder(u"DCIM"_qs);
    const auto photo = ScriptedCameraDevice::file(u"a.jpg"_qs, dcim, 10, 0x21);
    rig.device->setTree({dcim}, {photo});
    rig.to().cameraDeviceDidAddItems({photo});
    EXPECT_EQ(rig.driver->catalogGeneration(), 1) << "before a snapshot every notice counts";
    EXPECT_EQ(rig.takeEvents(), QList<ICCameraDriver::Event>{ICCameraDriver::CatalogChanged{}});
    rig.driver->snapshot({});

    const auto fresh = ScriptedCameraDevice::file(u"b.jpg"_qs, dcim, 1, 0x22);
    struct Case {
        const char* what;
        std::function<void()> notice;
        bool changes;
    } const cases[] = {
        {"an add of known items",
         [&] {
             rig.to().cameraDeviceDidAddItems({photo, dcim});
         },
         false},
        {"an add of a new item",
         [&] {
             rig.to().cameraDeviceDidAddItems({photo, fresh});
         },
         true},
        {"the same add again", [&] { rig.to().cameraDeviceDidAddItems({fresh}); }, false},
        {"a rename repeating the name", [&] { rig.to().cameraDeviceDidRenameItems({photo}); }, false},
        {"a real rename",
         [&] {
             photo->setName(u"férias\n1.jpg"_qs);
             rig.to().cameraDeviceDidRenameItems({photo});
         },
         true},
        {"a removal of an unknown item",
         [&] { rig.to().cameraDeviceDidRemoveItems({ScriptedCameraDevice::folder(u"x"_qs)}); }, false},
        {"a removal of a known item", [&] { rig.to().cameraDeviceDidRemoveItems({fresh}); }, true},
        {"the removal again", [&] { rig.to().cameraDeviceDidRemoveItems({fresh}); }, false},
    };
    for (const Case& c : cases) {
        const qint64 before = rig.driver->catalogGeneration();
        c.notice();
        EXPECT_EQ(rig.driver->catalogGeneration(), before + (c.changes ? 1 : 0)) << c.what;
        EXPECT_EQ(rig.takeEvents().size(), c.changes ? 1 : 0) << c.what;
    }
}

TEST(ICCameraDriverTest, CloseInsideAndOutsideTheSettlingWindow)
{
    struct Case {
        const char* what;
        bool ready;
        std::chrono::milliseconds sinceChange;
        bool stale;
    } const cases[] = {
        {"ready, a change a second ago", true, 1000ms, true},
        {"ready, the change 3 s ago", true, 3000ms, false},
        {"not ready", false, 1000ms, false},
    };
    for (const Case& c : cases) {
        DriverRig rig;
        if (c.ready) {
            rig.at(50ms, [&rig] { rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(2); });
            ASSERT_TRUE(rig.driver->openSession({}));
        }
        rig.to().cameraDeviceDidAddItems({ScriptedCameraDevice::folder(u"novo"_qs)});
        rig.clock.advance(c.sinceChange);
        rig.takeEvents();
        rig.driver->closeSession({});
        EXPECT_EQ(rig.driver->isCatalogStale(), c.stale) << c.what;
        EXPECT_EQ(rig.takeEvents().size(), c.stale ? 1 : 0) << c.what;
        EXPECT_EQ(rig.device->closeRequests(), c.ready ? 1 : 0) << c.what;
        EXPECT_FALSE(rig.driver->isCatalogReady()) << c.what;
    }
}

TEST(ICCameraDriverTest, SnapshotNumbersNamesAndMediaFiles)
{
    DriverRig rig;
    const auto when = WallClock::time_point(std::chrono::seconds(1'750'000'000));
    const auto dcim = ScriptedCameraDevice::folder(u"DCIM"_qs);
    dcim->modified = when;
    const auto nameless = ScriptedCameraDevice::folder(std::nullopt, dcim);
    const auto inside = ScriptedCameraDevice::file(u"São\nJoão.jpg"_qs, nameless, 5'000'000'000, 0x31);
    const auto other = ScriptedCameraDevice::item(CameraDeviceItem::Kind::other, u"x.bin"_qs, dcim);
    other->ptpHandle = 0x32;
    const auto loose = ScriptedCameraDevice::file(u"solto.mov"_qs, {}, 7, 0x33);
    const auto negative = ScriptedCameraDevice::file(u"negativo"_qs, dcim, -5, 0x35);
    const auto hiddenParent = ScriptedCameraDevice::folder(QString());
    const auto deep = ScriptedCameraDevice::file(u"fundo.jpg"_qs, {}, 1, 0x34);
    deep->parent = hiddenParent;  // its ancestors have no names and the tree never reaches it
    rig.device->setTree({dcim}, {inside, loose, deep, inside});
    const QList<CameraItemSnapshot> expected{
        {0, {u"DCIM"_qs}, true, std::nullopt, when, std::nullopt, 0},
        {1, {u"DCIM"_qs, u"São\nJoão.jpg"_qs}, false, 5'000'000'000, std::nullopt, std::nullopt, 0x31},
        {2, {u"DCIM"_qs, u"x.bin"_qs}, false, std::nullopt, std::nullopt, std::nullopt, 0x32},
        {3, {u"DCIM"_qs, u"negativo"_qs}, false, std::nullopt, std::nullopt, std::nullopt, 0x35},
        {4, {u"solto.mov"_qs}, false, 7, std::nullopt, std::nullopt, 0x33},
        {5, {u"fundo.jpg"_qs}, false, 1, std::nullopt, std::nullopt, 0x34},
    };
    EXPECT_EQ(rig.driver->snapshot({}), expected);
    EXPECT_EQ(rig.capture.messages(u"app.quorvelle.phones"_qs).last(),
              u"retrato: 6 item(ns) (1 em contents, 4 arquivo(s) em mediaFiles), pronto=false"_qs);
    // Known after the snapshot, the nameless folder included: a rename to the same (absent) name is no change.
    rig.to().cameraDeviceDidRenameItems({nameless, hiddenParent});
    EXPECT_EQ(rig.driver->catalogGeneration(), 0);

    // A new snapshot numbers from 0 again; an identifier it no longer hands out names nothing.
    rig.device->setTree({dcim}, {});
    const auto second = rig.driver->snapshot({});
    EXPECT_EQ(second.first().id, 0);
    EXPECT_EQ(second.size(), 4);
    EXPECT_EQ(rig.driver->download(4, u"/tmp"_qs, u"a"_qs, {}).error(), PhoneError::notFound);
    EXPECT_EQ(*rig.driver->thumbnail(4, 64, {}), std::nullopt);
    EXPECT_EQ(rig.driver->delete_(4, {}).error(), PhoneError::notFound);
}

TEST(ICCameraDriverTest, Transfers)
{
    DriverRig rig;
    const auto dcim = ScriptedCameraDevice::folder(u"DCIM"_qs);
    const auto photo = ScriptedCameraDevice::file(u"a.jpg"_qs, dcim, 10, 0x21);
    rig.device->setTree({dcim}, {});
    rig.driver->snapshot({});
    const QString folder = u"/tmp/destino\nnovo"_qs;

    ASSERT_TRUE(rig.driver->download(1, folder, u"cópia.jpg"_qs, {}));
    ASSERT_EQ(rig.device->downloads().size(), 1);
    EXPECT_EQ(rig.device->downloads()[0].item, photo);
    EXPECT_EQ(rig.device->downloads()[0].folder, folder);
    EXPECT_EQ(rig.device->downloads()[0].name, u"cópia.jpg"_qs);
    EXPECT_TRUE(rig.device->downloads()[0].overwrite);
    EXPECT_EQ(rig.driver->download(0, folder, u"x"_qs, {}).error(), PhoneError::notFound) << "a folder";
    EXPECT_EQ(rig.driver->download(-1, folder, u"x"_qs, {}).error(), PhoneError::notFound);
    rig.device->downloadError = CameraDeviceFailure{QString::fromLatin1(kCameraDeviceErrorDomain), -9943};
    EXPECT_EQ(rig.driver->download(1, folder, u"x"_qs, {}).error(), PhoneError::locked);

    ASSERT_TRUE(rig.driver->delete_(0, {})) << "folders are passed on";
    EXPECT_EQ(rig.device->deletions().last(), QList<CameraDeviceItemPtr>{dcim});
    rig.device->deleteError = CameraDeviceFailure{u"outro"_qs, 5};
    EXPECT_EQ(rig.driver->delete_(1, {}).error(), PhoneError::unknown);

    struct ThumbCase {
        const char* what;
        std::optional<CameraDeviceError> error;
        std::optional<PhoneError> fails;
    } const thumbs[] = {
        {"no error", std::nullopt, std::nullopt},
        {"the phone cannot make one", CameraDeviceFailure{QString::fromLatin1(kCameraDeviceErrorDomain), -9999},
         std::nullopt},
        {"another domain", CameraDeviceFailure{u"x"_qs, 1}, std::nullopt},
        {"locked", CameraDeviceFailure{QString::fromLatin1(kCameraDeviceErrorDomain), -9943}, PhoneError::locked},
        {"busy", PhoneError::busy, PhoneError::busy},
        {"unplugged", CameraDeviceFailure{QString::fromLatin1(kCameraDeviceErrorDomain), -9901},
         PhoneError::disconnected},
    };
    for (const ThumbCase& c : thumbs) {
        rig.device->thumbnailAnswer = {QByteArray("png"), c.error};
        const auto t = rig.driver->thumbnail(1, 128, {});
        EXPECT_EQ(t.has_value(), !c.fails) << c.what;
        if (c.fails && !t)
            EXPECT_EQ(t.error(), *c.fails) << c.what;
        if (t)
            EXPECT_EQ(*t, c.error ? std::nullopt : std::optional<QByteArray>("png")) << c.what;
    }
    EXPECT_EQ(rig.device->thumbnailSizes().last(), 128);

    // A phone unplugged while a request runs: its failure reads as a disconnection, whatever the device said.
    rig.device->thumbnailAnswer = {std::nullopt, CameraDeviceFailure{u"x"_qs, 1}};
    rig.device->beforeAnswer = [&rig] { rig.to().didRemoveDevice(); };
    EXPECT_EQ(rig.driver->thumbnail(1, 64, {}).error(), PhoneError::disconnected);
    rig.device->beforeAnswer = nullptr;
    EXPECT_EQ(rig.driver->download(1, folder, u"x"_qs, {}).error(), PhoneError::notFound) << "removal empties items";
}

TEST(ICCameraDriverTest, PassThrough)
{
    DriverRig rig;
    const QByteArray command = QByteArray::fromHex("100000000100071000000000010001000000000000000000");
    rig.device->ptpAnswer = {QByteArray("dados"), QByteArray::fromHex("0c0000000300012000000000"), std::nullopt};
    const auto plain = rig.driver->sendPTP(command, std::nullopt, {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, (PTPReply{QByteArray("dados"), QByteArray::fromHex("0c0000000300012000000000")}));
    const auto withData = rig.driver->sendPTP(command, QByteArray("\0\1", 2), {});
    ASSERT_TRUE(withData);
    ASSERT_EQ(rig.device->sentPTP().size(), 2);
    EXPECT_EQ(rig.device->sentPTP()[0].command, command);
    EXPECT_EQ(rig.device->sentPTP()[0].outData, std::nullopt);
    EXPECT_EQ(rig.device->sentPTP()[1].outData, QByteArray("\0\1", 2));

    struct Case {
        QByteArray command;
        CameraDeviceError error;
        PhoneError result;
        QString logged;
    } const cases[] = {
        {command, CameraDeviceFailure{QString::fromLatin1(kCameraDeviceErrorDomain), -9954}, PhoneError::busy,
         u"PTP 0x1007 falhou no ImageCaptureCore: app.quorvelle.camera-device -9954"_qs},
        {QByteArray::fromHex("0c0000000100c19500000000"), CameraDeviceFailure{u"outro"_qs, 7}, PhoneError::unknown,
         u"PTP 0x95C1 falhou no ImageCaptureCore: outro 7"_qs},
        {QByteArray::fromHex("0c00000001"), PhoneError::locked, PhoneError::locked,
         u"PTP 0x0 falhou no ImageCaptureCore: app.quorvelle.phones 1"_qs},
    };
    for (const Case& c : cases) {
        rig.capture.clear();
        rig.device->ptpAnswer = {QByteArray(), QByteArray(), c.error};
        const auto r = rig.driver->sendPTP(c.command, std::nullopt, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.result);
        EXPECT_EQ(rig.capture.messages(u"app.quorvelle.phones"_qs), QStringList{c.logged});
    }
    // A failing answer after the phone left is a disconnection; nothing is sent once it is gone.
    rig.to().didRemoveDevice();
    EXPECT_EQ(rig.driver->sendPTP(command, std::nullopt, {}).error(), PhoneError::disconnected);
    EXPECT_EQ(rig.device->sentPTP().size(), 5);
    rig.device->deleteOne = false;
    EXPECT_FALSE(rig.driver->canDeleteOneFile());
    rig.device->deleteOne = true;
    EXPECT_TRUE(rig.driver->canDeleteOneFile()) << "read afresh";
    EXPECT_TRUE(rig.driver->canAcceptPTPCommands());
}

TEST(ICCameraDriverTest, ACompletionTheDeviceDropsIsADisconnection)
{
    DriverRig rig;
    const auto photo = ScriptedCameraDevice::file(u"a.jpg"_qs, {}, 1, 3);
    rig.device->setTree({photo}, {});
    rig.driver->snapshot({});
    rig.device->dropCompletions = true;
    EXPECT_EQ(rig.driver->download(0, u"/tmp"_qs, u"a"_qs, {}).error(), PhoneError::disconnected);
    EXPECT_EQ(rig.driver->thumbnail(0, 64, {}).error(), PhoneError::disconnected);
    EXPECT_EQ(rig.driver->delete_(0, {}).error(), PhoneError::disconnected);
    EXPECT_EQ(rig.driver->sendPTP(QByteArray(12, '\0'), std::nullopt, {}).error(), PhoneError::disconnected);
}

TEST(ICCameraDriverTest, HandlersMayCallBackIn)
{
    DriverRig rig;
    rig.device->setTree({ScriptedCameraDevice::folder(u"DCIM"_qs)}, {});
    QList<qint64> seen;
    rig.driver->setOnEvent([&](const ICCameraDriver::Event& e) {
        seen.append(rig.driver->catalogGeneration());
        (void)rig.driver->isCatalogReady();
        (void)rig.driver->snapshot({});
        if (std::holds_alternative<ICCameraDriver::CatalogChanged>(e))
            rig.driver->closeSession({});
        if (std::holds_alternative<ICCameraDriver::Removed>(e))
            rig.driver->setOnEvent(nullptr);
    });
    rig.to().deviceDidBecomeReadyWithCompleteContentCatalog(1);
    rig.driver->refreshCatalog();  // with no session: marks and emits, the handler closes
    rig.to().cameraDeviceDidAddItems({ScriptedCameraDevice::folder(u"b"_qs)});
    rig.to().didRemoveDevice();
    rig.to().cameraDeviceDidEnableAccessRestriction();
    EXPECT_EQ(seen, (QList<qint64>{1, 1, 2, 2}));
}

}  // namespace
}  // namespace qv::phones
