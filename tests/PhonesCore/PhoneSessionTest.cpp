#include <functional>

#include <gtest/gtest.h>

#include "GatedPhoneBackend.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/PhoneSession.h"

namespace qv::phonescore {
namespace {

PhonePath sessionPath(QStringList components)
{
    return PhonePath(std::move(components));
}

// A phone with one folder holding photo.jpg and a folder of another name, and a session over it whose idle closes
// run at once on the thread that fires the timers.
struct SessionRig {
    explicit SessionRig(std::optional<PhoneCapabilities> capabilities = std::nullopt)
        : backend(std::make_shared<FakePhoneBackend>(
            PhoneKind::android,
            QHash<PhonePath, QByteArray>{{sessionPath({u"DCIM"_qs, u"photo.jpg"_qs}), "jpeg"},
                                         {sessionPath({u"DCIM"_qs, u"Fotos de S\u00e3o Jo\u00e3o"_qs}), "x"}},
            QList<PhonePath>{sessionPath({u"DCIM"_qs}), sessionPath({u"Music"_qs})}, capabilities)),
          sleeper(std::make_shared<ManualSleeper>()),
          session(backend, sleeper, [](std::function<void()> close) { close(); })
    {
    }

    std::shared_ptr<FakePhoneBackend> backend;
    std::shared_ptr<ManualSleeper> sleeper;
    PhoneSession session;
};

const PhonePath kDcim = sessionPath({u"DCIM"_qs});
const PhonePath kPhoto = sessionPath({u"DCIM"_qs, u"photo.jpg"_qs});

// A burst of work opens once; two timers wake, the first one's stamp is obsolete, the second closes.
TEST(PhoneSessionTest, ABurstOpensOnceAndTheLastStampCloses)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    ASSERT_TRUE(rig.session.thumbnail(kPhoto, 64).has_value());
    EXPECT_EQ(rig.backend->opens(), 1);
    EXPECT_TRUE(rig.session.isOpen());
    EXPECT_EQ(rig.session.inFlight(), 0);
    EXPECT_EQ(rig.sleeper->pending(), 2);
    // The first operation's timer is obsolete: the close comes a whole time-out after the last end.
    ASSERT_TRUE(rig.sleeper->fireOldest());
    EXPECT_TRUE(rig.session.isOpen());
    EXPECT_EQ(rig.backend->closes(), 0);
    ASSERT_TRUE(rig.sleeper->fireOldest());
    EXPECT_EQ(rig.backend->closes(), 1);
    EXPECT_FALSE(rig.session.isOpen());
    // Closed: the next operation opens again.
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    EXPECT_EQ(rig.backend->opens(), 2);
}

// A timer whose wait was called off does nothing; a later current one still closes.
TEST(PhoneSessionTest, ACancelledWaitLeavesTheSessionOpen)
{
    SessionRig rig;
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    EXPECT_EQ(rig.sleeper->cancelAll(), 1);
    EXPECT_TRUE(rig.session.isOpen());
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    rig.sleeper->fireAll();
    EXPECT_FALSE(rig.session.isOpen());
    EXPECT_EQ(rig.backend->closes(), 1);
}

// Each operation is checked against the capabilities before anything reaches the device.
TEST(PhoneSessionTest, TheCapabilityCheckComesFirst)
{
    struct Case {
        const char* name;
        PhoneCapabilities capabilities;
        std::function<Expected<void, PhoneError>(PhoneSession&)> operation;
        bool allowed;
    };
    const auto asVoid = [](auto result) -> Expected<void, PhoneError> {
        if (!result)
            return Unexpected(result.error());
        return {};
    };
    const Case cases[] = {
        {"list without the list bit", PhoneCapabilities{PhoneCapabilities::download},
         [&](PhoneSession& s) { return asVoid(s.list(kDcim)); }, false},
        {"thumbnail on an iPhone", PhoneCapabilities::iPhone,
         [&](PhoneSession& s) { return asVoid(s.thumbnail(kPhoto, 16)); }, true},
        {"upload on an iPhone", PhoneCapabilities::iPhone,
         [&](PhoneSession& s) { return asVoid(s.upload(u"/nonexistent"_qs, kDcim, u"new.jpg"_qs)); }, false},
        {"delete without its bit", PhoneCapabilities(quint64(0x7F & ~8)),
         [&](PhoneSession& s) { return s.delete_(kPhoto); }, false},
        {"rename without its bit", PhoneCapabilities(quint64(0x7F & ~16)),
         [&](PhoneSession& s) { return asVoid(s.rename(kPhoto, u"b.jpg"_qs)); }, false},
        {"move without its bit", PhoneCapabilities(quint64(0x7F & ~32)),
         [&](PhoneSession& s) { return asVoid(s.move(kPhoto, PhonePath::root())); }, false},
        {"create folder without its bit", PhoneCapabilities(quint64(0x7F & ~64)),
         [&](PhoneSession& s) { return asVoid(s.createFolder(u"New"_qs, kDcim)); }, false},
        {"download without its bit", PhoneCapabilities{PhoneCapabilities::list},
         [&](PhoneSession& s) { return s.download(kPhoto, u"/nonexistent/x"_qs); }, false},
        {"unnamed high bits alone allow nothing", PhoneCapabilities(~quint64(0x7F)),
         [&](PhoneSession& s) { return asVoid(s.list(kDcim)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig(c.capabilities);
        const auto result = c.operation(rig.session);
        if (c.allowed) {
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(rig.backend->opens(), 1);
            continue;
        }
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), PhoneError::unsupported);
        EXPECT_EQ(rig.backend->opens(), 0);
        EXPECT_TRUE(rig.backend->thumbnailRequests().isEmpty());
        EXPECT_EQ(rig.session.generation(), 0u);
        EXPECT_EQ(rig.session.inFlight(), 0);
        EXPECT_EQ(rig.sleeper->pending(), 0);
    }
}

// A failed open is returned unchanged and leaves the session closed; the next operation tries again.
TEST(PhoneSessionTest, OpenFailuresAreRetried)
{
    for (const PhoneError error : {PhoneError::locked, PhoneError::disconnected, PhoneError::busy}) {
        SCOPED_TRACE(rawString(error).toStdString());
        SessionRig rig;
        rig.backend->failNext(error);
        const auto first = rig.session.list(kDcim);
        ASSERT_FALSE(first.has_value());
        EXPECT_EQ(first.error(), error);
        EXPECT_FALSE(rig.session.isOpen());
        EXPECT_EQ(rig.session.inFlight(), 0);
        EXPECT_EQ(rig.sleeper->pending(), 0);
        EXPECT_EQ(rig.backend->closes(), 0);
        ASSERT_TRUE(rig.session.list(kDcim).has_value());
        EXPECT_EQ(rig.backend->opens(), 1);  // the failed open is not counted by the phone
        EXPECT_TRUE(rig.session.isOpen());
    }
}

// A disconnection closes exactly once before the error comes back; another error leaves the session open.
TEST(PhoneSessionTest, ADisconnectionClosesOnce)
{
    struct Case {
        PhoneError error;
        bool closes;
    };
    for (const Case c :
         {Case{PhoneError::disconnected, true}, Case{PhoneError::notFound, false}, Case{PhoneError::unknown, false}}) {
        SCOPED_TRACE(rawString(c.error).toStdString());
        SessionRig rig;
        ASSERT_TRUE(rig.session.list(kDcim).has_value());
        rig.backend->failNext(PhoneOperation::download, c.error);
        const auto result = rig.session.download(kPhoto, u"/nonexistent/photo.jpg"_qs);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(rig.backend->closes(), c.closes ? 1 : 0);
        EXPECT_EQ(rig.session.isOpen(), !c.closes);
        EXPECT_EQ(rig.sleeper->pending(), c.closes ? 1 : 2);  // a closed session arms nothing
        rig.sleeper->fireAll();
        EXPECT_EQ(rig.backend->closes(), 1);
        ASSERT_TRUE(rig.session.list(kDcim).has_value());
        EXPECT_EQ(rig.backend->opens(), 2);
    }
}

// A disconnection met by the validating listing closes as well.
TEST(PhoneSessionTest, ADisconnectionInTheValidationListingCloses)
{
    SessionRig rig;
    rig.backend->failNext(PhoneOperation::list, PhoneError::disconnected);
    const auto result = rig.session.createFolder(u"Novo"_qs, kDcim);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), PhoneError::disconnected);
    EXPECT_EQ(rig.backend->opens(), 1);
    EXPECT_EQ(rig.backend->closes(), 1);
    EXPECT_FALSE(rig.session.isOpen());
}

// New names against the folder's listing: the item itself left out on rename, nothing left out on move.
TEST(PhoneSessionTest, NamesAreValidatedAgainstTheFolder)
{
    struct Case {
        const char* name;
        std::function<Expected<PhoneObject, PhoneError>(PhoneSession&)> operation;
        std::optional<PhoneError> error;
    };
    const Case cases[] = {
        {"upload colliding by letter case",
         [](PhoneSession& s) { return s.upload(u"/nonexistent"_qs, kDcim, u"Photo.JPG"_qs); },
         PhoneError::nameCollision},
        {"upload with a line feed", [](PhoneSession& s) { return s.upload(u"/nonexistent"_qs, kDcim, u"a\nb"_qs); },
         PhoneError::invalidName},
        {"rename to its own name in another case", [](PhoneSession& s) { return s.rename(kPhoto, u"Photo.JPG"_qs); },
         std::nullopt},
        {"rename onto a sibling, decomposed",
         [](PhoneSession& s) { return s.rename(kPhoto, u"FOTOS DE SA\u0303O JOA\u0303O"_qs); },
         PhoneError::nameCollision},
        {"rename to a name with a slash", [](PhoneSession& s) { return s.rename(kPhoto, u"a/b"_qs); },
         PhoneError::invalidName},
        {"move into its own folder", [](PhoneSession& s) { return s.move(kPhoto, kDcim); }, PhoneError::nameCollision},
        {"move elsewhere", [](PhoneSession& s) { return s.move(kPhoto, sessionPath({u"Music"_qs})); }, std::nullopt},
        {"create a folder of an existing name", [](PhoneSession& s) { return s.createFolder(u"PHOTO.jpg"_qs, kDcim); },
         PhoneError::nameCollision},
        {"create a folder named with a trailing dot",
         [](PhoneSession& s) { return s.createFolder(u"Novo."_qs, kDcim); }, PhoneError::invalidName},
        {"create a folder in a folder that cannot be listed",
         [](PhoneSession& s) { return s.createFolder(u"bad:name"_qs, sessionPath({u"Nowhere"_qs})); },
         PhoneError::notFound},
        {"rename the root", [](PhoneSession& s) { return s.rename(PhonePath::root(), u"x"_qs); }, PhoneError::notFound},
        {"move the root", [](PhoneSession& s) { return s.move(PhonePath::root(), kDcim); }, PhoneError::notFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        const auto result = c.operation(rig.session);
        if (c.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *c.error);
            EXPECT_TRUE(rig.backend->contents(kPhoto).has_value());  // nothing was changed on the phone
        } else {
            EXPECT_TRUE(result.has_value());
        }
        // Every check lies inside the operation: the device was opened first and stays open.
        EXPECT_EQ(rig.backend->opens(), 1);
        EXPECT_TRUE(rig.session.isOpen());
        EXPECT_EQ(rig.session.inFlight(), 0);
    }
}

// listAll asks without a session first; only a backend that cannot answer closed gets opened.
TEST(PhoneSessionTest, ListAllTriesWithoutOpeningFirst)
{
    {
        SessionRig rig;
        const auto all = rig.session.listAll();
        ASSERT_TRUE(all.has_value());
        EXPECT_EQ(all->size(), 4);
        EXPECT_EQ(rig.backend->opens(), 0);
        EXPECT_EQ(rig.session.generation(), 0u);
        EXPECT_EQ(rig.sleeper->pending(), 0);
    }
    {
        SessionRig rig;
        rig.backend->setListAllNeedsOpen(true);
        const auto all = rig.session.listAll();
        ASSERT_TRUE(all.has_value());
        EXPECT_EQ(all->size(), 4);
        EXPECT_EQ(rig.backend->opens(), 1);
        EXPECT_TRUE(rig.session.isOpen());
        EXPECT_EQ(rig.sleeper->pending(), 1);
    }
    {
        // The first attempt's failure comes back as it is, with no effect on the session.
        SessionRig rig;
        rig.backend->failNext(PhoneOperation::list, PhoneError::busy);
        const auto all = rig.session.listAll();
        ASSERT_FALSE(all.has_value());
        EXPECT_EQ(all.error(), PhoneError::busy);
        EXPECT_EQ(rig.backend->opens(), 0);
        EXPECT_EQ(rig.session.generation(), 0u);
    }
    {
        // The second attempt needs the list capability.
        SessionRig rig(PhoneCapabilities{PhoneCapabilities::download});
        rig.backend->setListAllNeedsOpen(true);
        const auto all = rig.session.listAll();
        ASSERT_FALSE(all.has_value());
        EXPECT_EQ(all.error(), PhoneError::unsupported);
        EXPECT_EQ(rig.backend->opens(), 0);
    }
}

// A backend answering nothing even when open gives an empty list.
TEST(PhoneSessionTest, ListAllOfNothingTwiceIsEmpty)
{
    auto fake = std::make_shared<FakePhoneBackend>(PhoneKind::android);
    auto backend = std::make_shared<test::GatedPhoneBackend>(fake);
    backend->silentCatalog = true;
    auto sleeper = std::make_shared<ManualSleeper>();
    PhoneSession session(backend, sleeper, [](std::function<void()> close) { close(); });
    const auto all = session.listAll();
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->isEmpty());
    EXPECT_EQ(fake->opens(), 1);
}

// closeNow closes once, makes armed timers obsolete, and sends nothing when already closed.
TEST(PhoneSessionTest, CloseNowMakesArmedTimersObsolete)
{
    SessionRig rig;
    rig.session.closeNow();
    EXPECT_EQ(rig.backend->closes(), 0);
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    rig.session.closeNow();
    EXPECT_EQ(rig.backend->closes(), 1);
    EXPECT_FALSE(rig.session.isOpen());
    ASSERT_TRUE(rig.session.list(kDcim).has_value());  // opens again; its timer is current
    ASSERT_TRUE(rig.sleeper->fireOldest());            // the one armed before closeNow
    EXPECT_TRUE(rig.session.isOpen());
    EXPECT_EQ(rig.backend->closes(), 1);
    ASSERT_TRUE(rig.sleeper->fireOldest());
    EXPECT_FALSE(rig.session.isOpen());
    EXPECT_EQ(rig.backend->closes(), 2);
    // Timers armed before a closeNow stay obsolete once the session opens again.
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    rig.session.closeNow();
    ASSERT_TRUE(rig.session.list(kDcim).has_value());
    ASSERT_TRUE(rig.sleeper->fireOldest());
    EXPECT_TRUE(rig.session.isOpen());
    EXPECT_EQ(rig.sleeper->fireAll(), 1);
    EXPECT_EQ(rig.backend->closes(), 4);
    EXPECT_EQ(rig.backend->opens(), 4);
}

// A timer that wakes after its session is gone does nothing and touches no freed state.
TEST(PhoneSessionTest, ATimerAfterTheSessionIsGoneDoesNothing)
{
    auto backend = std::make_shared<FakePhoneBackend>(PhoneKind::android);
    auto sleeper = std::make_shared<ManualSleeper>();
    {
        PhoneSession session(backend, sleeper, [](std::function<void()> close) { close(); });
        ASSERT_TRUE(session.list(PhonePath::root()).has_value());
    }
    EXPECT_EQ(sleeper->fireAll(), 1);
    EXPECT_EQ(backend->closes(), 0);
}

}  // namespace
}  // namespace qv::phonescore
