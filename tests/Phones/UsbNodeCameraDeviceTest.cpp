// The camera device of a USB phone given by its node: nothing opens the node before a session is wanted, a node
// that does not open is tried again, and an unplugged phone is told once whether or not its node was opened.
#include <atomic>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "FakeUsbLink.h"
#include "Phones/ICCameraDriver.h"
#include "Phones/UsbNodeCameraDevice.h"

namespace qv::phones {
namespace {

using phonescore::PhoneError;
using test::FakeUsbLink;
using namespace std::chrono_literals;

const QString kNode = QStringLiteral("/dev/bus/usb/001/007");

struct NodeRig {
    qv::test::LogCapture capture;
    std::shared_ptr<FakeCameraDriver> phone = std::make_shared<FakeCameraDriver>([] {
        FakeCameraDriver::Seed seed;
        seed.storages = {{0x10001, QStringLiteral("Interno")}};
        seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("a.jpg")}, QByteArray("aaaa")}};
        return seed;
    }());
    std::mutex mutex;
    QStringList opened;
    UsbStatus claimStatus = UsbStatus::ok;
    std::optional<UsbOpenFailure> failNextOpen;
    std::shared_ptr<UsbNodeCameraDevice> device = UsbNodeCameraDevice::make(
        kNode,
        [this](const QString& node) -> Expected<std::shared_ptr<UsbLink>, UsbOpenFailure> {
            const std::lock_guard lock(mutex);
            opened.append(node);
            if (const auto failure = std::exchange(failNextOpen, std::nullopt))
                return Unexpected(*failure);
            auto link = std::make_shared<FakeUsbLink>(phone);
            link->setClaimStatus(claimStatus);
            return link;
        },
        [] {
            UsbCameraDevice::Options o;
            o.eventPoll = 20ms;
            return o;
        }());
    std::shared_ptr<ICCameraDriver> driver = ICCameraDriver::make(device);
    std::mutex eventsMutex;
    QList<ICCameraDriver::Event> events;

    NodeRig()
    {
        driver->setOnEvent([this](const ICCameraDriver::Event& e) {
            const std::lock_guard lock(eventsMutex);
            events.append(e);
        });
    }
    QStringList opens()
    {
        const std::lock_guard lock(mutex);
        return opened;
    }
    qsizetype removals()
    {
        const std::lock_guard lock(eventsMutex);
        return std::count(events.cbegin(), events.cend(), ICCameraDriver::Event(ICCameraDriver::Removed{}));
    }
    QList<ICCameraDriver::Event> seen()
    {
        const std::lock_guard lock(eventsMutex);
        return events;
    }
};

TEST(UsbNodeCameraDeviceTest, OpensTheNodeForTheFirstSessionOnly)
{
    NodeRig rig;
    EXPECT_FALSE(rig.device->isOpened());
    EXPECT_TRUE(rig.driver->snapshot({}).isEmpty());
    EXPECT_FALSE(rig.driver->canDeleteOneFile());
    EXPECT_TRUE(rig.driver->canAcceptPTPCommands());
    rig.driver->closeSession({});
    rig.driver->refreshCatalog();
    EXPECT_TRUE(rig.opens().isEmpty());

    ASSERT_TRUE(rig.driver->openSession({}));
    EXPECT_EQ(rig.opens(), QStringList{kNode});
    EXPECT_TRUE(rig.device->isOpened());
    EXPECT_TRUE(rig.driver->isCatalogReady());
    EXPECT_EQ(rig.driver->snapshot({}).size(), 2);  // DCIM and a.jpg
    EXPECT_TRUE(rig.driver->canDeleteOneFile());
    rig.driver->closeSession({});
    ASSERT_TRUE(rig.driver->openSession({}));
    EXPECT_EQ(rig.opens(), QStringList{kNode});
}

TEST(UsbNodeCameraDeviceTest, ANodeThatDoesNotOpenIsTriedAgain)
{
    NodeRig rig;
    rig.failNextOpen = UsbOpenFailure{phonescore::PhoneAccessProblem::busy};
    const auto first = rig.driver->openSession({});
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), PhoneError::busy);
    EXPECT_FALSE(rig.device->isOpened());
    ASSERT_TRUE(rig.driver->openSession({}));
    EXPECT_EQ(rig.opens(), (QStringList{kNode, kNode}));
}

// A phone whose device will not open says why, as the user can act on it, before its open fails; one that is gone
// says nothing but its removal.
TEST(UsbNodeCameraDeviceTest, ADeviceThatDoesNotOpenTellsWhy)
{
    using Problem = phonescore::PhoneAccessProblem;
    struct Case {
        const char* name;
        std::optional<UsbOpenFailure> node;  // the node's failure
        UsbStatus claim;                     // the claim of the interface of a node that opens
        std::optional<Problem> told;
        PhoneError error;
    };
    const Case cases[] = {
        {"no permission on the node", UsbOpenFailure{Problem::permission}, UsbStatus::ok, Problem::permission,
         PhoneError::unknown},
        {"no interface to read files through", UsbOpenFailure{Problem::chargeOnly}, UsbStatus::ok, Problem::chargeOnly,
         PhoneError::unknown},
        {"a device that does not answer", UsbOpenFailure{Problem::unreadable}, UsbStatus::ok, Problem::unreadable,
         PhoneError::unknown},
        {"a node gone", UsbOpenFailure{}, UsbStatus::ok, std::nullopt, PhoneError::disconnected},
        {"an interface held by another program", std::nullopt, UsbStatus::busy, Problem::busy, PhoneError::busy},
        {"an interface denied", std::nullopt, UsbStatus::denied, Problem::permission, PhoneError::unknown},
        {"an interface that fails", std::nullopt, UsbStatus::failed, Problem::unreadable, PhoneError::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeRig rig;
        rig.failNextOpen = c.node;
        rig.claimStatus = c.claim;
        const auto opened = rig.driver->openSession({});
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error);
        QList<ICCameraDriver::Event> told;
        for (const auto& e : rig.seen())
            if (std::holds_alternative<ICCameraDriver::Unreadable>(e))
                told.append(e);
        if (c.told)
            EXPECT_EQ(told, QList<ICCameraDriver::Event>{ICCameraDriver::Unreadable{*c.told}});
        else
            EXPECT_TRUE(told.isEmpty());
    }
}

TEST(UsbNodeCameraDeviceTest, UnpluggedBeforeAnySessionIsToldOnceAndNeverOpened)
{
    NodeRig rig;
    rig.device->deviceRemoved();
    rig.device->deviceRemoved();
    EXPECT_EQ(rig.removals(), 1);
    const auto opened = rig.driver->openSession({});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), PhoneError::disconnected);
    std::optional<CameraDeviceError> direct;
    rig.device->requestOpenSession([&](std::optional<CameraDeviceError> e) { direct = e; });
    EXPECT_EQ(direct, CameraDeviceError(PhoneError::disconnected));
    EXPECT_TRUE(rig.opens().isEmpty());
    EXPECT_EQ(rig.capture.messages(QStringLiteral("app.quorvelle.phones")).count(QStringLiteral("aparelho USB removido")),
              1);
}

TEST(UsbNodeCameraDeviceTest, UnpluggedAfterASessionIsToldOnceThroughTheUsbDevice)
{
    NodeRig rig;
    ASSERT_TRUE(rig.driver->openSession({}));
    rig.device->deviceRemoved();
    rig.device->deviceRemoved();
    EXPECT_EQ(rig.removals(), 1);
    EXPECT_FALSE(rig.driver->isCatalogReady());
    const auto again = rig.driver->openSession({});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), PhoneError::disconnected);
    EXPECT_EQ(rig.opens(), QStringList{kNode});
}

}  // namespace
}  // namespace qv::phones
