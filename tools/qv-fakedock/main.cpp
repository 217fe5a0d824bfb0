// A fake taskbar on raw xcb: a dock-type window with a strut, and _NET_WM_ICON_GEOMETRY on the windows it is
// given, as a taskbar publishes the rectangles of its buttons. Never installed.
//
//   qv-fakedock --geometry WxH+X+Y [--edge bottom|top|left|right] [--override-redirect] [--icon TARGET=X,Y,W,H]...
//     --geometry           the dock's frame in root pixels
//     --edge               the screen edge its strut reserves (default bottom)
//     --override-redirect  a top-level window outside the window manager's care instead of a managed client
//     --icon               an icon rectangle for TARGET, relative to the dock's top-left corner (so it moves with
//                          the dock); TARGET is a window number (decimal or 0x hex) or a managed window's title
//
// Prints "ready XID" once the dock is mapped and every icon is set, then reads commands from stdin, one per line,
// and answers each with "ok" once the server has it (or "error MESSAGE"):
//   move X Y                    moves the dock; its icons move with it
//   unmap | map
//   icon TARGET X Y W H         sets or replaces TARGET's rectangle (relative to the dock)
//   raw TARGET V...             sets TARGET's property to these CARDINALs as they are (absolute, any count)
//   remove TARGET               deletes TARGET's property
//   quit
// A title is looked up in _NET_CLIENT_LIST (_NET_WM_NAME, else WM_NAME) for up to 10 s.

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "qv-fakedock: %s\n", message.c_str());
    std::exit(2);
}

struct Rect {
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
};

std::optional<uint32_t> number(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || errno != 0 || *end != 0 || value > 0xffffffffUL)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

class FakeDock {
public:
    FakeDock()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            fail("cannot connect to the display");
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_iconGeometry = intern("_NET_WM_ICON_GEOMETRY");
        m_windowType = intern("_NET_WM_WINDOW_TYPE");
        m_typeDock = intern("_NET_WM_WINDOW_TYPE_DOCK");
        m_strutPartial = intern("_NET_WM_STRUT_PARTIAL");
        m_strut = intern("_NET_WM_STRUT");
        m_clientList = intern("_NET_CLIENT_LIST");
        m_netWmName = intern("_NET_WM_NAME");
        m_state = intern("_NET_WM_STATE");
        m_sticky = intern("_NET_WM_STATE_STICKY");
        m_desktop = intern("_NET_WM_DESKTOP");
    }
    ~FakeDock() { xcb_disconnect(m_c); }

    void create(const Rect& frame, const std::string& edge, bool overrideRedirect)
    {
        m_frame = frame;
        m_edge = edge;
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {0x404040, overrideRedirect ? 1u : 0u};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, static_cast<int16_t>(frame.x),
                          static_cast<int16_t>(frame.y), static_cast<uint16_t>(frame.width),
                          static_cast<uint16_t>(frame.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_windowType, XCB_ATOM_ATOM, 32, 1, &m_typeDock);
        const uint32_t allDesktops = 0xffffffff;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_state, XCB_ATOM_ATOM, 32, 1, &m_sticky);
        const std::string name = "qv-fakedock";
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(name.size()), name.data());
        const std::string wmClass = std::string("qv-fakedock") + '\0' + "QvFakedock" + '\0';
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        // USPosition, so that the window manager keeps the position asked for.
        uint32_t hints[18] = {};
        hints[0] = 1 | 4;
        hints[1] = static_cast<uint32_t>(frame.x);
        hints[2] = static_cast<uint32_t>(frame.y);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32,
                            18, hints);
        writeStrut();
        xcb_map_window(m_c, m_window);
        sync();
    }

    xcb_window_t window() const { return m_window; }

    void move(int32_t x, int32_t y)
    {
        m_frame.x = x;
        m_frame.y = y;
        const uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
        xcb_configure_window(m_c, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        writeStrut();
        for (const auto& [target, rect] : m_icons)
            writeIcon(target, rect);
        sync();
    }

    void map(bool mapped)
    {
        if (mapped)
            xcb_map_window(m_c, m_window);
        else
            xcb_unmap_window(m_c, m_window);
        sync();
    }

    void setIcon(xcb_window_t target, const Rect& relative)
    {
        m_icons[target] = relative;
        writeIcon(target, relative);
        sync();
    }

    void setRaw(xcb_window_t target, const std::vector<uint32_t>& values)
    {
        m_icons.erase(target);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, target, m_iconGeometry, XCB_ATOM_CARDINAL, 32,
                            static_cast<uint32_t>(values.size()), values.data());
        sync();
    }

    void remove(xcb_window_t target)
    {
        m_icons.erase(target);
        xcb_delete_property(m_c, target, m_iconGeometry);
        sync();
    }

    /// A window number, or the managed window with this title (waiting for it a little).
    std::optional<xcb_window_t> target(const std::string& text)
    {
        if (const auto n = number(text))
            return *n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto found = windowTitled(text))
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

private:
    xcb_atom_t intern(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (!reply)
            fail("cannot intern atoms");
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    void writeStrut()
    {
        const uint32_t rw = m_screen->width_in_pixels, rh = m_screen->height_in_pixels;
        const uint32_t x0 = static_cast<uint32_t>(std::max(0, m_frame.x));
        const uint32_t y0 = static_cast<uint32_t>(std::max(0, m_frame.y));
        const uint32_t x1 = x0 + m_frame.width - 1, y1 = y0 + m_frame.height - 1;
        uint32_t partial[12] = {};
        const auto clampSize = [](int64_t v) { return static_cast<uint32_t>(std::max<int64_t>(0, v)); };
        if (m_edge == "top") {
            partial[2] = clampSize(int64_t(m_frame.y) + m_frame.height);
            partial[8] = x0;
            partial[9] = x1;
        } else if (m_edge == "left") {
            partial[0] = clampSize(int64_t(m_frame.x) + m_frame.width);
            partial[4] = y0;
            partial[5] = y1;
        } else if (m_edge == "right") {
            partial[1] = clampSize(int64_t(rw) - m_frame.x);
            partial[6] = y0;
            partial[7] = y1;
        } else {
            partial[3] = clampSize(int64_t(rh) - m_frame.y);
            partial[10] = x0;
            partial[11] = x1;
        }
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_strutPartial, XCB_ATOM_CARDINAL, 32, 12, partial);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_strut, XCB_ATOM_CARDINAL, 32, 4, partial);
    }

    void writeIcon(xcb_window_t target, const Rect& relative)
    {
        const uint32_t values[] = {static_cast<uint32_t>(m_frame.x + relative.x),
                                   static_cast<uint32_t>(m_frame.y + relative.y), relative.width, relative.height};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, target, m_iconGeometry, XCB_ATOM_CARDINAL, 32, 4, values);
    }

    std::string title(xcb_window_t window)
    {
        for (const xcb_atom_t property : {m_netWmName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
            if (!reply)
                continue;
            const std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                                   static_cast<size_t>(xcb_get_property_value_length(reply)));
            std::free(reply);
            if (!text.empty())
                return text;
        }
        return {};
    }

    std::optional<xcb_window_t> windowTitled(const std::string& wanted)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_screen->root, m_clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr);
        if (!reply)
            return std::nullopt;
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        std::vector<xcb_window_t> list(windows, windows + count);
        std::free(reply);
        for (const xcb_window_t w : list)
            if (title(w) == wanted)
                return w;
        return std::nullopt;
    }

    xcb_connection_t* m_c = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_window = 0;
    Rect m_frame;
    std::string m_edge;
    std::map<xcb_window_t, Rect> m_icons;
    xcb_atom_t m_iconGeometry = 0, m_windowType = 0, m_typeDock = 0, m_strutPartial = 0, m_strut = 0, m_clientList = 0,
               m_netWmName = 0, m_state = 0, m_sticky = 0, m_desktop = 0;
};

bool parseRect(const std::string& text, Rect& rect, char separator)
{
    long v[4];
    char tail = 0;
    const std::string format = std::string("%ld") + separator + "%ld" + separator + "%ld" + separator + "%ld%c";
    if (std::sscanf(text.c_str(), format.c_str(), &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    for (const long n : v)
        if (n < -32768 || n > 32767)
            return false;
    if (v[2] < 0 || v[3] < 0)
        return false;
    rect = {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<uint32_t>(v[2]),
            static_cast<uint32_t>(v[3])};
    return true;
}

void say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    Rect frame;
    bool hasGeometry = false;
    std::string edge = "bottom";
    bool overrideRedirect = false;
    std::vector<std::pair<std::string, Rect>> icons;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value for " + arg);
            return argv[++i];
        };
        if (arg == "--geometry") {
            unsigned w = 0, h = 0;
            int x = 0, y = 0;
            char tail = 0;
            if (std::sscanf(value().c_str(), "%ux%u%d%d%c", &w, &h, &x, &y, &tail) != 4 || w == 0 || h == 0 || w > 32767
                || h > 32767)
                fail("bad --geometry");
            frame = {x, y, w, h};
            hasGeometry = true;
        } else if (arg == "--edge") {
            edge = value();
            if (edge != "bottom" && edge != "top" && edge != "left" && edge != "right")
                fail("bad --edge");
        } else if (arg == "--override-redirect") {
            overrideRedirect = true;
        } else if (arg == "--icon") {
            const std::string text = value();
            const auto equals = text.rfind('=');
            Rect rect;
            if (equals == std::string::npos || !parseRect(text.substr(equals + 1), rect, ','))
                fail("bad --icon");
            icons.emplace_back(text.substr(0, equals), rect);
        } else {
            fail("unknown option " + arg);
        }
    }
    if (!hasGeometry)
        fail("--geometry is required");

    FakeDock dock;
    dock.create(frame, edge, overrideRedirect);
    for (const auto& [name, rect] : icons) {
        const auto target = dock.target(name);
        if (!target)
            fail("no window " + name);
        dock.setIcon(*target, rect);
    }
    char id[32];
    std::snprintf(id, sizeof id, "0x%x", dock.window());
    say(std::string("ready ") + id);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit")
            break;
        if (command == "move") {
            long x = 0, y = 0;
            if (!(in >> x >> y) || x < -32768 || x > 32767 || y < -32768 || y > 32767) {
                say("error bad move");
                continue;
            }
            dock.move(static_cast<int32_t>(x), static_cast<int32_t>(y));
        } else if (command == "map" || command == "unmap") {
            dock.map(command == "map");
        } else if (command == "icon" || command == "raw" || command == "remove") {
            std::string name;
            in >> name;
            const auto target = dock.target(name);
            if (!target) {
                say("error no window " + name);
                continue;
            }
            if (command == "remove") {
                dock.remove(*target);
            } else if (command == "raw") {
                std::vector<uint32_t> values;
                std::string v;
                while (in >> v) {
                    const auto n = number(v);
                    if (!n)
                        break;
                    values.push_back(*n);
                }
                dock.setRaw(*target, values);
            } else {
                long v[4];
                if (!(in >> v[0] >> v[1] >> v[2] >> v[3]) || v[2] < 0 || v[3] < 0 || v[2] > 32767 || v[3] > 32767) {
                    say("error bad icon");
                    continue;
                }
                dock.setIcon(*target, Rect{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                                           static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[3])});
            }
        } else {
            say("error unknown command " + command);
            continue;
        }
        say("ok");
    }
    return 0;
}
