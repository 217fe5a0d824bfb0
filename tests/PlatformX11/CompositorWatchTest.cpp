// The compositing watch against a server that answers its set-up late, through a proxy that holds replies back.

#include <array>
#include <functional>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "Common/WaitUntil.h"
#include "PlatformX11/CompositorWatch.h"
#include "PlatformX11/XcbConnection.h"
#include "WindowKitX11/SlowServerProxy.h"

namespace qv::platform {

namespace {

using windowkit::test::SlowServerProxy;

constexpr quint8 kInternAtom = 16;
constexpr quint8 kGetSelectionOwner = 23;

/// A stand-in compositing manager: a client of the real server that owns _NET_WM_CM_S0 while it is connected.
class StandInManager final {
public:
    StandInManager() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~StandInManager() { leave(); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    /// Takes the selection; true once the server has it so.
    bool start()
    {
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection = atom(m_connection);
        xcb_set_selection_owner(m_connection, window, selection, XCB_CURRENT_TIME);
        const XcbPtr<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        return owner && owner->owner == window;
    }

    /// Quits: the server lets the selection go with the client.
    void leave()
    {
        if (m_connection)
            xcb_disconnect(std::exchange(m_connection, nullptr));
    }

    static xcb_atom_t atom(xcb_connection_t* connection)
    {
        static constexpr char name[] = "_NET_WM_CM_S0";
        const XcbPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

private:
    xcb_connection_t* m_connection = nullptr;
};

/// XFixes' major opcode on the real server, or 0 without it.
quint8 xfixesOpcode()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const quint8 opcode = data && data->present ? data->major_opcode : 0;
    xcb_disconnect(connection);
    return opcode;
}

}  // namespace

// A watch opened while the server is busy (a login) gets its set-up answers late: it takes them when they come,
// says then whether a manager runs, and follows managers coming and going from there on.
TEST(CompositorWatchTest, SetUpAnswersThatComeLateAreTakenAndChangesFollowedThen)
{
    if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
        GTEST_SKIP() << "needs the test session's X server";
    const quint8 xfixes = xfixesOpcode();
    ASSERT_NE(xfixes, 0) << "the test session's server has XFixes";

    struct Case {
        const char* name;
        SlowServerProxy::Rule holdFrom;
    };
    const std::array<Case, 3> cases{{
        {"every answer late from the atom's", [](const auto& r) { return r.opcode == kInternAtom; }},
        {"XFixes' version late", [xfixes](const auto& r) { return r.opcode == xfixes && r.data == 0; }},
        {"the owner's read late", [](const auto& r) { return r.opcode == kGetSelectionOwner; }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowServerProxy proxy;
        ASSERT_FALSE(proxy.displayName().isEmpty()) << "no display number free for the proxy";
        auto manager = std::make_unique<StandInManager>();
        ASSERT_TRUE(manager->start());

        proxy.holdFrom(c.holdFrom);
        auto connection = XcbConnection::open(proxy.displayName());
        ASSERT_TRUE(connection);
        CompositorWatch watch(std::move(*connection));
        QSignalSpy changes(&watch, &CompositingSensing::compositingChanged);
        ASSERT_FALSE(watch.isCompositing()) << "nothing was late";
        proxy.release();
        ASSERT_TRUE(qv::test::waitUntil([&] { return watch.isCompositing(); })) << "the late answers were never taken";
        EXPECT_EQ(changes.count(), 1);

        manager->leave();
        ASSERT_TRUE(qv::test::waitUntil([&] { return !watch.isCompositing(); })) << "the manager's leaving went unseen";
        manager = std::make_unique<StandInManager>();
        ASSERT_TRUE(manager->start());
        ASSERT_TRUE(qv::test::waitUntil([&] { return watch.isCompositing(); })) << "the manager's return went unseen";
        EXPECT_EQ(changes.count(), 3);
    }
}

}  // namespace qv::platform
