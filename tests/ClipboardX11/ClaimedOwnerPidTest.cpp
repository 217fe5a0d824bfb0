// A server without X-Resource names no client's process: the readers take the pid an owner claims for itself
// (_NET_WM_PID on its window, or on its client leader when that is a window of the same client), only beside a
// WM_CLIENT_MACHINE naming this host.

#include <memory>

#include <gtest/gtest.h>

#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "PrivateServer.h"

namespace qv::clipboard {
namespace {

using namespace std::chrono_literals;
using qv::test::waitUntil;
using test::PrivateOwner;
using test::ServerWithout;

TEST(ClaimedOwnerPidTest, WithoutXResourceAClaimOfThisHostOnTheOwnersClientNamesItsProcess)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    ServerWithout server(QStringLiteral("X-Resource"));
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    const std::shared_ptr<SystemPasteboardReader> reader = test::startReaderOn(server);
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->announceChanges([] {}));

    const struct {
        const char* what;
        const char* claim;
        bool named;
    } cases[] = {
        {"its window claims it", "window", true},
        {"its client leader claims it", "leader", true},
        {"a claim of another host", "elsewhere", false},
        {"a leader of another client (the root) claims it", "other-client", false},
        {"no claim", nullptr, false},
    };
    qint64 read = reader->changeCount();
    // Each owner holds the selection until the next takes it.
    std::unique_ptr<PrivateOwner> owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args{QStringLiteral("--text"), QStringLiteral("dono ünï")};
        if (c.claim)
            args << QStringLiteral("--claim-pid") << QString::fromLatin1(c.claim);
        const qint64 before = reader->changeCount();
        owner = std::make_unique<PrivateOwner>(server.display(), args);
        ASSERT_TRUE(owner->started());
        ASSERT_TRUE(waitUntil([&] { return reader->changeCount() > before; }));
        const std::optional<qint64> expected = c.named ? std::optional(owner->pid()) : std::nullopt;
        // As the owner reader met the change.
        std::optional<PasteboardSnapshot> announced;
        reader->readChangeAfter(read, [&](PasteboardSnapshot s) { announced = std::move(s); });
        ASSERT_TRUE(waitUntil([&] { return announced.has_value(); }));
        read = announced->changeCount;
        EXPECT_EQ(announced->string, QStringLiteral("dono ünï"));
        EXPECT_EQ(announced->ownerPid, expected);
        // As a read of the moment finds it.
        std::optional<PasteboardSnapshot> now;
        reader->readSnapshot([&](PasteboardSnapshot s) { now = std::move(s); });
        ASSERT_TRUE(waitUntil([&] { return now.has_value(); }));
        EXPECT_EQ(now->string, QStringLiteral("dono ünï"));
        EXPECT_EQ(now->ownerPid, expected);
    }
}

}  // namespace
}  // namespace qv::clipboard
