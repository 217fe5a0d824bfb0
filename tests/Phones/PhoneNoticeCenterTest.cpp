#include <gtest/gtest.h>

#include <memory>

#include "Phones/FakePhoneNotifier.h"
#include "Phones/PhoneNoticeCenter.h"
#include "PhonesCore/Sleeper.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::phones::noticecentertest {

using qv::phonescore::DeviceIdentity;
using qv::phonescore::PhoneKind;
using qv::phonescore::PhoneNotice;
using Call = FakePhoneNotifier::Call;
using Post = FakePhoneNotifier::Post;
using Withdraw = FakePhoneNotifier::Withdraw;
using Ready = ICCameraDriver::CatalogReady;
using Restricted = ICCameraDriver::AccessRestriction;

const DeviceIdentity kPixel{QStringLiteral("P1"), QStringLiteral("Pixel 8"), PhoneKind::android};
const DeviceIdentity kGalaxy{QStringLiteral("G2"), QStringLiteral("Galáxia"), PhoneKind::android};
const DeviceIdentity kIPhone{QStringLiteral("I1"), QStringLiteral("iPhone de Ana"), PhoneKind::iPhone};

class PhoneNoticeCenterTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePhoneNotifier> notifier = std::make_shared<FakePhoneNotifier>();
    std::shared_ptr<phonescore::ManualSleeper> timers = std::make_shared<phonescore::ManualSleeper>();
    std::unique_ptr<PhoneNoticeCenter> center = std::make_unique<PhoneNoticeCenter>(notifier, timers);

    QList<Call> calls() const { return notifier->calls(); }
};

// An empty Android catalogue gets one notice; repeats in the same connection neither post nor withdraw; files
// withdraw it; the next connection shows it again.
TEST_F(PhoneNoticeCenterTest, EmptyAndroidCatalogueOncePerConnection)
{
    center->handle(kPixel, Ready{0});
    center->handle(kPixel, Ready{0});
    EXPECT_EQ(calls(), (QList<Call>{Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}}));
    EXPECT_EQ(center->postedSerials(), QStringList{kPixel.serial});

    center->handle(kPixel, Ready{12});
    center->handle(kPixel, Ready{12});
    center->handle(kPixel, Ready{0});
    EXPECT_EQ(calls(),
              (QList<Call>{Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}, Withdraw{kPixel.serial}}))
        << "withdrawn once; not shown again in this connection";

    center->connectionEnded(kPixel.serial);
    center->handle(kPixel, Ready{0});
    EXPECT_EQ(calls().size(), 3);
    EXPECT_EQ(calls().back(), Call(Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}));
    center->connectionEnded(kPixel.serial);
    EXPECT_EQ(calls().back(), Call(Withdraw{kPixel.serial})) << "the end of the connection takes it away";
}

// A phone whose device could not be opened is told why, once per connection and reason, whatever its kind; a phone
// read after all has the notice taken away.
TEST_F(PhoneNoticeCenterTest, APhoneThatCannotBeOpenedIsToldWhy)
{
    using Problem = phonescore::PhoneAccessProblem;
    const struct {
        Problem problem;
        PhoneNotice notice;
        const DeviceIdentity& phone;
    } cases[] = {
        {Problem::permission, PhoneNotice::allowUsbAccess, kPixel},
        {Problem::busy, PhoneNotice::closeOtherProgram, kIPhone},
        {Problem::chargeOnly, PhoneNotice::leaveChargeOnly, kGalaxy},
        {Problem::unreadable, PhoneNotice::unreadable, kPixel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::rawString(c.problem).toStdString());
        notifier = std::make_shared<FakePhoneNotifier>();
        center = std::make_unique<PhoneNoticeCenter>(notifier, timers);
        center->handle(c.phone, ICCameraDriver::Unreadable{c.problem});
        center->handle(c.phone, ICCameraDriver::Unreadable{c.problem});
        ASSERT_EQ(calls(), (QList<Call>{Post{c.notice, c.phone.serial, c.phone.name}}));
        EXPECT_EQ(center->postedSerials(), QStringList{c.phone.serial});
        center->handle(c.phone, Ready{3});
        EXPECT_EQ(calls().back(), Call(Withdraw{c.phone.serial}));
        center->connectionEnded(c.phone.serial);
        center->handle(c.phone, ICCameraDriver::Unreadable{c.problem});
        EXPECT_EQ(calls().size(), 3) << "shown again in the next connection";
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pt-BR")})
            EXPECT_NE(L::string(phonescore::messageKey(c.notice), language), phonescore::messageKey(c.notice));
    }
}

// The trust notice shows only once the restriction outlived its delay; it goes when the restriction lifts, and a
// restriction coming back in the same connection shows nothing more.
TEST_F(PhoneNoticeCenterTest, TrustNoticeAfterTheDelay)
{
    center->handle(kIPhone, Restricted{true});
    center->handle(kIPhone, Restricted{true});
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(timers->pending(), 1) << "one check for a pending restriction";
    EXPECT_EQ(timers->fireAll(), 1);
    EXPECT_EQ(calls(), (QList<Call>{Post{PhoneNotice::trustIPhone, kIPhone.serial, kIPhone.name}}));

    center->handle(kIPhone, Restricted{false});
    EXPECT_EQ(calls().back(), Call(Withdraw{kIPhone.serial}));
    center->handle(kIPhone, Restricted{true});
    timers->fireAll();
    EXPECT_EQ(calls().size(), 2) << "once per connection";
}

// Events that overtake a pending check leave it nothing to do.
TEST_F(PhoneNoticeCenterTest, OvertakenChecksPostNothing)
{
    struct Case {
        const char* name;
        std::function<void(PhoneNoticeCenter&)> overtake;
    };
    const Case cases[] = {
        {"lifted within the delay", [](PhoneNoticeCenter& c) { c.handle(kIPhone, Restricted{false}); }},
        {"catalogue ready", [](PhoneNoticeCenter& c) { c.handle(kIPhone, Ready{0}); }},
        {"connection ended", [](PhoneNoticeCenter& c) { c.connectionEnded(kIPhone.serial); }},
        {"reset", [](PhoneNoticeCenter& c) { c.reset(); }},
        {"lifted and restricted again before the first check",
         [](PhoneNoticeCenter& c) {
             c.handle(kIPhone, Restricted{false});
             c.handle(kIPhone, Restricted{true});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto notifier = std::make_shared<FakePhoneNotifier>();
        auto timers = std::make_shared<phonescore::ManualSleeper>();
        PhoneNoticeCenter center(notifier, timers);
        center.handle(kIPhone, Restricted{true});
        c.overtake(center);
        // The first check is overtaken; a second one (the last case) is live.
        ASSERT_TRUE(timers->fireOldest());
        EXPECT_TRUE(notifier->calls().isEmpty());
    }
}

// A restriction on an Android phone, catalogue changes and removals change nothing.
TEST_F(PhoneNoticeCenterTest, EventsThatChangeNothing)
{
    center->handle(kPixel, Ready{0});
    const QList<Call> before = calls();
    center->handle(kPixel, Restricted{true});
    center->handle(kPixel, ICCameraDriver::CatalogChanged{});
    center->handle(kPixel, ICCameraDriver::Removed{});
    center->handle(kIPhone, ICCameraDriver::CatalogChanged{});
    center->handle(kIPhone, ICCameraDriver::Removed{});
    center->handle(kIPhone, Ready{0});
    EXPECT_EQ(timers->pending(), 0);
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(center->postedSerials(), QStringList{kPixel.serial});
}

// `reset` withdraws every shown notice in serial order, cancels the pending checks and starts over.
TEST_F(PhoneNoticeCenterTest, ResetWithdrawsAndForgets)
{
    center->handle(kPixel, Ready{0});
    center->handle(kGalaxy, Ready{0});
    center->handle(kIPhone, Restricted{true});
    center->reset();
    EXPECT_EQ(calls().mid(2), (QList<Call>{Withdraw{kGalaxy.serial}, Withdraw{kPixel.serial}}));
    EXPECT_EQ(timers->fireAll(), 1);
    EXPECT_EQ(calls().size(), 4) << "the check scheduled before the reset posts nothing";
    EXPECT_TRUE(center->postedSerials().isEmpty());
    center->reset();
    EXPECT_EQ(calls().size(), 4);
    center->handle(kPixel, Ready{0});
    EXPECT_EQ(calls().back(), Call(Post{PhoneNotice::chooseFileTransfer, kPixel.serial, kPixel.name}))
        << "the memory of shown notices starts over";
}

// A check whose center is gone does nothing.
TEST_F(PhoneNoticeCenterTest, CheckAfterTheCenterIsGone)
{
    center->handle(kIPhone, Restricted{true});
    center.reset();
    EXPECT_EQ(timers->fireAll(), 1);
    EXPECT_TRUE(calls().isEmpty());
}

// The in-memory notifier grants its answer once asked and keeps it.
TEST(FakePhoneNotifierTest, PermissionOnlyOnRequest)
{
    FakePhoneNotifier notifier(NotificationPermission::granted);
    std::optional<NotificationPermission> seen;
    notifier.permission([&](NotificationPermission p) { seen = p; });
    EXPECT_EQ(seen, NotificationPermission::notDetermined);
    notifier.requestPermission([&](NotificationPermission p) { seen = p; });
    EXPECT_EQ(seen, NotificationPermission::granted);
    notifier.setAnswer(NotificationPermission::denied);
    notifier.requestPermission([&](NotificationPermission p) { seen = p; });
    EXPECT_EQ(seen, NotificationPermission::granted);
    EXPECT_EQ(notifier.permissionRequests(), 2);
}

}  // namespace qv::phones::noticecentertest
