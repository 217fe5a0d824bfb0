#include <array>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "PlatformX11/SilentXServer.h"
#include "PlatformX11/XcbConnection.h"

#include <xcb/bigreq.h>

namespace qv::platform {

namespace {

using Deadline = XcbConnection::Deadline;

std::unique_ptr<XcbConnection> overSilentServer(const test::SilentXServer& server)
{
    auto connection = XcbConnection::adopt(xcb_connect_to_fd(server.clientEnd(), nullptr));
    return connection ? std::move(*connection) : nullptr;
}

bool inTestSession()
{
    return !qEnvironmentVariableIsEmpty("QV_TEST_SESSION");
}

/// One kind of wait: whether the server answered before the deadline.
struct WaitKind {
    const char* name;
    std::function<bool(XcbConnection&, Deadline)> answered;
};

std::array<WaitKind, 6> waitKinds()
{
    static constexpr std::array<const char*, 2> names{"WM_NAME", "QV_TEST_ATOM"};
    return {{
        {"reply",
         [](XcbConnection& c, Deadline d) {
             return bool(c.reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c.raw()), d));
         }},
        {"checked request",
         [](XcbConnection& c, Deadline d) {
             const auto checked = c.check(xcb_map_window_checked(c.raw(), c.root()), d);
             return checked || checked.error() != XcbRequestError{};
         }},
        {"round trip", [](XcbConnection& c, Deadline d) { return c.sync(d); }},
        {"extension", [](XcbConnection& c, Deadline d) { return c.extension(&xcb_big_requests_id, d) != nullptr; }},
        {"atoms",
         [](XcbConnection& c, Deadline d) {
             return c.internAtoms(names, d) != QList<xcb_atom_t>{XCB_ATOM_NONE, XCB_ATOM_NONE};
         }},
        {"event",
         [](XcbConnection& c, Deadline d) {
             return c.waitForEvent(
                 c.eventMark(), [](const xcb_generic_event_t&) { return true; }, d);
         }},
    }};
}

}  // namespace

// Every kind of wait gives up once its deadline has passed, and not before, when the server never answers.
TEST(XcbConnectionTest, EveryWaitEndsAtItsDeadline)
{
    test::SilentXServer server;
    ASSERT_GE(server.clientEnd(), 0);
    const auto connection = overSilentServer(server);
    ASSERT_TRUE(connection) << "a silent server is no broken connection";
    EXPECT_EQ(connection->screen().width_in_pixels, 640);

    for (const WaitKind& c : waitKinds()) {
        SCOPED_TRACE(c.name);
        const Deadline deadline = Deadline::fromNow(std::chrono::milliseconds(20));
        EXPECT_FALSE(c.answered(*connection, deadline));
        EXPECT_TRUE(deadline.hasPassed());
    }
    EXPECT_FALSE(connection->hasError());
}

// The connection serves the window's thread, which never waits over 100 ms for the server: a caller's later
// deadline is cut to the bound, so a server that never answers gives each wait for a reply up long before that
// deadline. A wait for an event, another client's doing, keeps its caller's deadline.
TEST(XcbConnectionTest, NoWaitOutlastsTheWindowThreadsBound)
{
    const auto before = XcbConnection::Clock::now();
    const Deadline usual = Deadline::fromNow();
    EXPECT_LE(usual.at(), XcbConnection::Clock::now() + std::chrono::milliseconds(100));
    EXPECT_GT(usual.at(), before);

    test::SilentXServer server;
    ASSERT_GE(server.clientEnd(), 0);
    const auto connection = overSilentServer(server);
    ASSERT_TRUE(connection);
    for (const WaitKind& c : waitKinds()) {
        if (std::string_view(c.name) == "event")
            continue;
        SCOPED_TRACE(c.name);
        const Deadline far = Deadline::fromNow(std::chrono::seconds(10));
        EXPECT_FALSE(c.answered(*connection, far));
        EXPECT_FALSE(far.hasPassed()) << "the wait lasted until the caller's deadline";
    }
    EXPECT_FALSE(connection->hasError());
}

TEST(XcbConnectionTest, NoDisplayFailsWithTheConnectionError)
{
    const auto missing = XcbConnection::open("/nonexistent/quorvelle-display:0");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error(), 0);
    const auto none = XcbConnection::adopt(nullptr);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), XCB_CONN_ERROR);
}

// Checked requests sent in one batch are told apart: each gets its own outcome from one round trip.
TEST(XcbConnectionTest, CheckedRequestsReportTheServersError)
{
    if (!inTestSession())
        GTEST_SKIP() << "runs inside scripts/test-session";
    auto opened = XcbConnection::open();
    ASSERT_TRUE(opened);
    XcbConnection& connection = **opened;
    connection.setWaitBound(std::chrono::seconds(5));
    xcb_connection_t* c = connection.raw();

    const xcb_window_t window = xcb_generate_id(c);
    const xcb_void_cookie_t created =
        xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, connection.root(), 0, 0, 10, 10, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, connection.screen().root_visual, 0, nullptr);
    const xcb_void_cookie_t missingWindow = xcb_map_window_checked(c, window + 1);
    const quint32 value = 1;
    const xcb_void_cookie_t missingAtom =
        xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_NONE, XCB_ATOM_CARDINAL, 32, 1, &value);
    const Deadline deadline = Deadline::fromNow(std::chrono::seconds(5));
    struct Case {
        const char* name;
        xcb_void_cookie_t cookie;
        quint8 error;
    };
    const std::array<Case, 3> cases{{
        {"carried out", created, 0},
        {"no such window", missingWindow, XCB_WINDOW},
        {"no such atom", missingAtom, XCB_ATOM},
    }};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto checked = connection.check(k.cookie, deadline);
        if (k.error == 0) {
            EXPECT_TRUE(checked);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error(), XcbRequestError{k.error});
        }
    }
    xcb_destroy_window(c, window);
    EXPECT_TRUE(connection.sync(deadline));
}

TEST(XcbConnectionTest, ExtensionsAndAtomsComeFromTheServer)
{
    if (!inTestSession())
        GTEST_SKIP() << "runs inside scripts/test-session";
    auto opened = XcbConnection::open();
    ASSERT_TRUE(opened);
    XcbConnection& connection = **opened;
    connection.setWaitBound(std::chrono::seconds(5));
    const Deadline deadline = Deadline::fromNow(std::chrono::seconds(5));
    const xcb_query_extension_reply_t* bigRequests = connection.extension(&xcb_big_requests_id, deadline);
    ASSERT_TRUE(bigRequests);
    EXPECT_TRUE(bigRequests->present);
    static constexpr std::array<const char*, 2> names{"WM_NAME", "_QV_PLATFORM_TEST"};
    const QList<xcb_atom_t> atoms = connection.internAtoms(names, deadline);
    ASSERT_EQ(atoms.size(), 2);
    EXPECT_EQ(atoms[0], xcb_atom_t(XCB_ATOM_WM_NAME));
    EXPECT_NE(atoms[1], xcb_atom_t(XCB_ATOM_NONE));
}

}  // namespace qv::platform
