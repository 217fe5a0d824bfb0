// A test client on raw xcb: windows with exactly the properties a test asks for, and nothing a toolkit adds
// on its own (Qt always sets _NET_WM_PID, for one). Never installed.
//
//   qv-testwin [options]
//     --title T             window title (_NET_WM_NAME and WM_NAME); with --count N the windows are "T 1".."T N"
//     --geometry WxH[+X+Y]  size and, when given, the requested position (USPosition)
//     --min-size WxH        minimum size in WM_NORMAL_HINTS
//     --max-size WxH        maximum size in WM_NORMAL_HINTS
//     --resize-inc WxH      resize increments in WM_NORMAL_HINTS (a terminal's cell)
//     --base-size WxH       base size in WM_NORMAL_HINTS
//     --fixed               minimum and maximum size both equal to the size
//     --type NAME           _NET_WM_WINDOW_TYPE: normal, dialog, dock, utility, toolbar, splash, desktop
//     --transient-for XID   WM_TRANSIENT_FOR (decimal or 0x hex)
//     --strut L,R,T,B       _NET_WM_STRUT_PARTIAL over the whole edge (for dock windows)
//     --icon-geometry X,Y,W,H  _NET_WM_ICON_GEOMETRY, as a taskbar sets it (root pixels)
//     --fill RRGGBB         background colour
//     --split-fill RRGGBB   a second colour for the right half (a child window filled by the server)
//     --class INSTANCE,CLASS  WM_CLASS (default "qv-testwin,QvTestwin"); a single NAME is both parts
//     --gtk-app-id ID       _GTK_APPLICATION_ID
//     --kde-desktop-file ID _KDE_NET_WM_DESKTOP_FILE
//     --ignore-close        answer WM_DELETE_WINDOW by reporting it only
//     --no-delete           leave WM_DELETE_WINDOW out of WM_PROTOCOLS (a window manager closes such a window by
//                           killing the client)
//     --no-pid              leave out _NET_WM_PID
//     --fake-pid N          claim pid N in _NET_WM_PID instead of its own
//     --linger              keep running after the last window is gone (until killed)
//     --hold FILE           keep FILE open for reading while running (a process that holds a volume busy)
//     --count N             N windows (default 1)
//     --churn N             create, map and destroy a window N times in a row (0: until killed), then exit
//     --log-events          also report key presses, button presses and focus changes (lines below)
//
// Prints one line per event on stdout, flushed at once:
//   window XID         a window was created (in creation order)
//   mapped XID         it became viewable
//   delete-window XID  the window manager asked it to close (WM_DELETE_WINDOW)
//   churned N          --churn finished N rounds
// and with --log-events:
//   key XID NAME       a key was pressed in the window (NAME: the keysym's name, "Escape", "a", ...)
//   button XID N       a pointer button was pressed in the window (N: X's logical button number)
//   focus-in XID       the window got the keyboard focus
//   focus-out XID      it lost it (focus moves inside the window and a grab's own changes are left out)
// Without --ignore-close a delete request destroys the window; the program exits when none is left, unless
// --linger is given.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    std::string title = "qv-testwin";
    uint32_t width = 320;
    uint32_t height = 240;
    bool hasPosition = false;
    int32_t x = 0;
    int32_t y = 0;
    bool hasMin = false;
    uint32_t minWidth = 0, minHeight = 0;
    bool hasMax = false;
    uint32_t maxWidth = 0, maxHeight = 0;
    bool hasInc = false;
    uint32_t incWidth = 0, incHeight = 0;
    bool hasBase = false;
    uint32_t baseWidth = 0, baseHeight = 0;
    bool fixed = false;
    std::string type;
    uint32_t transientFor = 0;
    bool hasStrut = false;
    uint32_t strut[4] = {0, 0, 0, 0};
    bool hasIconGeometry = false;
    uint32_t iconGeometry[4] = {0, 0, 0, 0};
    uint32_t fill = 0x3070b0;
    bool hasSplitFill = false;
    uint32_t splitFill = 0;
    std::string instance = "qv-testwin";
    std::string windowClass = "QvTestwin";
    std::string gtkAppId;
    std::string kdeDesktopFile;
    bool ignoreClose = false;
    bool noDelete = false;
    bool noPid = false;
    uint32_t fakePid = 0;
    bool linger = false;
    std::string hold;
    int count = 1;
    bool churn = false;
    long churnRounds = 0;
    bool logEvents = false;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "qv-testwin: %s\n", message.c_str());
    std::exit(2);
}

bool parseSize(std::string_view text, uint32_t& w, uint32_t& h)
{
    unsigned a = 0, b = 0;
    char tail = 0;
    if (std::sscanf(std::string(text).c_str(), "%ux%u%c", &a, &b, &tail) != 2 || a == 0 || b == 0 || a > 32767
        || b > 32767)
        return false;
    w = a;
    h = b;
    return true;
}

bool parseGeometry(std::string_view text, Options& options)
{
    unsigned w = 0, h = 0;
    int x = 0, y = 0;
    char tail = 0;
    const std::string s(text);
    const int n = std::sscanf(s.c_str(), "%ux%u%d%d%c", &w, &h, &x, &y, &tail);
    if ((n != 2 && n != 4) || w == 0 || h == 0 || w > 32767 || h > 32767)
        return false;
    options.width = w;
    options.height = h;
    if (n == 4) {
        options.hasPosition = true;
        options.x = x;
        options.y = y;
    }
    return true;
}

uint32_t parseNumber(std::string_view text, const char* what)
{
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(s.c_str(), &end, 0);
    if (errno != 0 || end == s.c_str() || *end != 0 || value > 0xffffffffUL)
        fail(std::string("bad ") + what + ": " + s);
    return static_cast<uint32_t>(value);
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                fail(std::string("missing value for ") + std::string(arg));
            return argv[++i];
        };
        if (arg == "--title") {
            options.title = value();
        } else if (arg == "--geometry") {
            if (!parseGeometry(value(), options))
                fail("bad --geometry");
        } else if (arg == "--min-size") {
            if (!parseSize(value(), options.minWidth, options.minHeight))
                fail("bad --min-size");
            options.hasMin = true;
        } else if (arg == "--max-size") {
            if (!parseSize(value(), options.maxWidth, options.maxHeight))
                fail("bad --max-size");
            options.hasMax = true;
        } else if (arg == "--resize-inc") {
            if (!parseSize(value(), options.incWidth, options.incHeight))
                fail("bad --resize-inc");
            options.hasInc = true;
        } else if (arg == "--base-size") {
            if (!parseSize(value(), options.baseWidth, options.baseHeight))
                fail("bad --base-size");
            options.hasBase = true;
        } else if (arg == "--fixed") {
            options.fixed = true;
        } else if (arg == "--type") {
            options.type = value();
        } else if (arg == "--transient-for") {
            options.transientFor = parseNumber(value(), "--transient-for");
        } else if (arg == "--strut") {
            const std::string s(value());
            if (std::sscanf(s.c_str(), "%u,%u,%u,%u", &options.strut[0], &options.strut[1], &options.strut[2],
                            &options.strut[3])
                != 4)
                fail("bad --strut");
            options.hasStrut = true;
        } else if (arg == "--icon-geometry") {
            const std::string s(value());
            int v[4];
            char tail = 0;
            if (std::sscanf(s.c_str(), "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4 || v[2] < 0 || v[3] < 0)
                fail("bad --icon-geometry");
            for (int k = 0; k < 4; ++k)
                options.iconGeometry[k] = static_cast<uint32_t>(v[k]);
            options.hasIconGeometry = true;
        } else if (arg == "--fill") {
            const std::string s(value());
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(s.c_str(), &end, 16);
            if (s.size() != 6 || *end != 0)
                fail("bad --fill");
            options.fill = static_cast<uint32_t>(rgb);
        } else if (arg == "--split-fill") {
            const std::string s(value());
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(s.c_str(), &end, 16);
            if (s.size() != 6 || *end != 0)
                fail("bad --split-fill");
            options.splitFill = static_cast<uint32_t>(rgb);
            options.hasSplitFill = true;
        } else if (arg == "--class") {
            const std::string s(value());
            const auto comma = s.find(',');
            if (s.empty() || comma == 0 || comma + 1 == s.size())
                fail("bad --class");
            options.instance = s.substr(0, comma);
            options.windowClass = comma == std::string::npos ? s : s.substr(comma + 1);
        } else if (arg == "--gtk-app-id") {
            options.gtkAppId = value();
        } else if (arg == "--kde-desktop-file") {
            options.kdeDesktopFile = value();
        } else if (arg == "--ignore-close") {
            options.ignoreClose = true;
        } else if (arg == "--no-delete") {
            options.noDelete = true;
        } else if (arg == "--no-pid") {
            options.noPid = true;
        } else if (arg == "--fake-pid") {
            options.fakePid = parseNumber(value(), "--fake-pid");
        } else if (arg == "--linger") {
            options.linger = true;
        } else if (arg == "--hold") {
            options.hold = value();
        } else if (arg == "--count") {
            options.count = static_cast<int>(parseNumber(value(), "--count"));
            if (options.count < 1 || options.count > 10000)
                fail("bad --count");
        } else if (arg == "--log-events") {
            options.logEvents = true;
        } else if (arg == "--churn") {
            options.churn = true;
            options.churnRounds = static_cast<long>(parseNumber(value(), "--churn"));
        } else {
            fail(std::string("unknown option ") + std::string(arg));
        }
    }
    if (options.fixed) {
        options.hasMin = options.hasMax = true;
        options.minWidth = options.maxWidth = options.width;
        options.minHeight = options.maxHeight = options.height;
    }
    return options;
}

class Client {
public:
    explicit Client(const Options& options) : m_options(options)
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to the display");
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const char* names[] = {
            "WM_PROTOCOLS",        "WM_DELETE_WINDOW",         "_NET_WM_NAME",          "UTF8_STRING",
            "_NET_WM_PID",         "_NET_WM_WINDOW_TYPE",      "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT",
            "_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE", "WM_CLIENT_MACHINE",     "_NET_WM_ICON_GEOMETRY"};
        constexpr size_t count = sizeof(names) / sizeof(names[0]);
        xcb_intern_atom_cookie_t cookies[count];
        for (size_t i = 0; i < count; ++i)
            cookies[i] = xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
        xcb_atom_t* targets[] = {&m_wmProtocols, &m_wmDeleteWindow,  &m_netWmName,         &m_utf8String,
                                 &m_netWmPid,    &m_netWmWindowType, &m_netWmStrutPartial, &m_netWmStrut,
                                 &m_gtkAppId,    &m_kdeDesktopFile,  &m_wmClientMachine,   &m_netWmIconGeometry};
        for (size_t i = 0; i < count; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookies[i], nullptr);
            if (!reply)
                fail("cannot intern atoms");
            *targets[i] = reply->atom;
            std::free(reply);
        }
    }

    ~Client() { xcb_disconnect(m_connection); }

    xcb_window_t createWindow(const std::string& title)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
        uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (m_options.logEvents)
            events |= XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
        const uint32_t values[] = {m_options.fill, events};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, static_cast<int16_t>(m_options.x),
                          static_cast<int16_t>(m_options.y), static_cast<uint16_t>(m_options.width),
                          static_cast<uint16_t>(m_options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, mask, values);
        if (m_options.hasSplitFill) {
            const xcb_window_t right = xcb_generate_id(m_connection);
            const uint32_t half = m_options.width / 2;
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, right, window, static_cast<int16_t>(half), 0,
                              static_cast<uint16_t>(m_options.width - half), static_cast<uint16_t>(m_options.height), 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL,
                              &m_options.splitFill);
            xcb_map_window(m_connection, right);
        }
        setString(window, m_netWmName, m_utf8String, title);
        setString(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
        std::string wmClass = m_options.instance;
        wmClass.push_back('\0');
        wmClass += m_options.windowClass;
        wmClass.push_back('\0');
        setString(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            setString(window, m_wmClientMachine, XCB_ATOM_STRING, host);
        if (!m_options.noDelete)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_wmProtocols, XCB_ATOM_ATOM, 32, 1,
                                &m_wmDeleteWindow);
        if (!m_options.noPid) {
            const uint32_t pid = m_options.fakePid != 0 ? m_options.fakePid : static_cast<uint32_t>(getpid());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_netWmPid, XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        }
        setNormalHints(window);
        if (!m_options.type.empty()) {
            const std::string name = "_NET_WM_WINDOW_TYPE_" + upper(m_options.type);
            const xcb_atom_t type = intern(name);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                                &type);
        }
        if (m_options.transientFor != 0)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                                32, 1, &m_options.transientFor);
        if (m_options.hasStrut) {
            const uint32_t w = m_screen->width_in_pixels, h = m_screen->height_in_pixels;
            const uint32_t partial[12] = {m_options.strut[0],
                                          m_options.strut[1],
                                          m_options.strut[2],
                                          m_options.strut[3],
                                          0,
                                          h - 1,
                                          0,
                                          h - 1,
                                          0,
                                          w - 1,
                                          0,
                                          w - 1};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_netWmStrutPartial, XCB_ATOM_CARDINAL, 32,
                                12, partial);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_netWmStrut, XCB_ATOM_CARDINAL, 32, 4,
                                m_options.strut);
        }
        if (!m_options.gtkAppId.empty())
            setString(window, m_gtkAppId, m_utf8String, m_options.gtkAppId);
        if (m_options.hasIconGeometry)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_netWmIconGeometry, XCB_ATOM_CARDINAL, 32,
                                4, m_options.iconGeometry);
        if (!m_options.kdeDesktopFile.empty())
            setString(window, m_kdeDesktopFile, m_utf8String, m_options.kdeDesktopFile);
        xcb_map_window(m_connection, window);
        m_windows.push_back(window);
        return window;
    }

    void destroyWindow(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
            if (*it == window) {
                m_windows.erase(it);
                break;
            }
        }
    }

    int runWindows()
    {
        if (m_options.logEvents)
            readKeyboardMapping();
        for (int i = 1; i <= m_options.count; ++i) {
            const std::string title =
                m_options.count == 1 ? m_options.title : m_options.title + " " + std::to_string(i);
            const xcb_window_t window = createWindow(title);
            xcb_flush(m_connection);
            std::printf("window 0x%x\n", window);
            std::fflush(stdout);
        }
        while (!m_windows.empty() || m_options.linger) {
            xcb_generic_event_t* event = xcb_wait_for_event(m_connection);
            if (!event)
                return xcb_connection_has_error(m_connection) ? 1 : 0;
            handle(event);
            std::free(event);
            xcb_flush(m_connection);
        }
        return 0;
    }

    int runChurn()
    {
        long round = 0;
        while (m_options.churnRounds == 0 || round < m_options.churnRounds) {
            const xcb_window_t window = createWindow(m_options.title + " " + std::to_string(round));
            xcb_flush(m_connection);
            destroyWindow(window);
            xcb_flush(m_connection);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                std::free(event);
            if (xcb_connection_has_error(m_connection))
                return 1;
            ++round;
        }
        // A round trip, so that every request has reached the server before the report.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        std::printf("churned %ld\n", round);
        std::fflush(stdout);
        return 0;
    }

private:
    static std::string upper(std::string text)
    {
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    xcb_atom_t intern(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        if (!reply)
            fail("cannot intern " + name);
        const xcb_atom_t atom = reply->atom;
        std::free(reply);
        return atom;
    }

    void setString(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<uint32_t>(value.size()), value.data());
    }

    void setNormalHints(xcb_window_t window)
    {
        // WM_SIZE_HINTS: flags, x, y, width, height, min w/h, max w/h, inc w/h, min/max aspect, base w/h, gravity.
        enum : uint32_t { USPosition = 1, USSize = 2, PMinSize = 16, PMaxSize = 32, PWinGravity = 512 };
        uint32_t hints[18] = {};
        hints[0] = USSize | PWinGravity;
        if (m_options.hasPosition)
            hints[0] |= USPosition;
        hints[1] = static_cast<uint32_t>(m_options.x);
        hints[2] = static_cast<uint32_t>(m_options.y);
        hints[3] = m_options.width;
        hints[4] = m_options.height;
        if (m_options.hasMin) {
            hints[0] |= PMinSize;
            hints[5] = m_options.minWidth;
            hints[6] = m_options.minHeight;
        }
        if (m_options.hasMax) {
            hints[0] |= PMaxSize;
            hints[7] = m_options.maxWidth;
            hints[8] = m_options.maxHeight;
        }
        if (m_options.hasInc) {
            hints[0] |= 64;  // PResizeInc
            hints[9] = m_options.incWidth;
            hints[10] = m_options.incHeight;
        }
        if (m_options.hasBase) {
            hints[0] |= 256;  // PBaseSize
            hints[15] = m_options.baseWidth;
            hints[16] = m_options.baseHeight;
        }
        hints[17] = XCB_GRAVITY_NORTH_WEST;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }

    void handle(const xcb_generic_event_t* event)
    {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            std::printf("mapped 0x%x\n", map->window);
            std::fflush(stdout);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type != m_wmProtocols || message->format != 32 || message->data.data32[0] != m_wmDeleteWindow)
                break;
            std::printf("delete-window 0x%x\n", message->window);
            std::fflush(stdout);
            if (m_options.ignoreClose)
                break;
            // The last window goes with the connection: by the time the window manager sees it go the process is
            // already exiting, so a signal sent on seeing that cannot decide how it ends.
            if (m_windows.size() == 1 && m_windows.front() == message->window && !m_options.linger)
                std::exit(0);
            destroyWindow(message->window);
            break;
        }
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (!m_options.logEvents)
                break;
            char name[64] = {};
            const xcb_keysym_t keysym = keysymOf(key->detail);
            if (keysym == 0 || xkb_keysym_get_name(keysym, name, sizeof name) < 0)
                std::snprintf(name, sizeof name, "keycode-%u", unsigned(key->detail));
            std::printf("key 0x%x %s\n", key->event, name);
            std::fflush(stdout);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
            if (!m_options.logEvents)
                break;
            std::printf("button 0x%x %u\n", button->event, unsigned(button->detail));
            std::fflush(stdout);
            break;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (!m_options.logEvents || focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB
                || focus->detail == XCB_NOTIFY_DETAIL_INFERIOR || focus->detail == XCB_NOTIFY_DETAIL_POINTER)
                break;
            std::printf("%s 0x%x\n", (event->response_type & 0x7f) == XCB_FOCUS_IN ? "focus-in" : "focus-out",
                        focus->event);
            std::fflush(stdout);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            if (m_options.logEvents && mapping->request == XCB_MAPPING_KEYBOARD)
                readKeyboardMapping();
            break;
        }
        default:
            break;
        }
    }

    void readKeyboardMapping()
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_minKeycode = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
        if (!reply)
            fail("cannot read the keyboard mapping");
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        m_keysymsPerKeycode = reply->keysyms_per_keycode;
        m_keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }

    /// The first keysym of the keycode's first group and level; 0 when it has none.
    xcb_keysym_t keysymOf(uint8_t keycode) const
    {
        if (keycode < m_minKeycode || m_keysymsPerKeycode == 0)
            return 0;
        const size_t at = size_t(keycode - m_minKeycode) * m_keysymsPerKeycode;
        return at < m_keysyms.size() ? m_keysyms[at] : 0;
    }

    Options m_options;
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    std::vector<xcb_window_t> m_windows;
    uint8_t m_minKeycode = 0;
    uint8_t m_keysymsPerKeycode = 0;
    std::vector<xcb_keysym_t> m_keysyms;
    xcb_atom_t m_wmProtocols = 0, m_wmDeleteWindow = 0, m_netWmName = 0, m_utf8String = 0, m_netWmPid = 0,
               m_netWmWindowType = 0, m_netWmStrutPartial = 0, m_netWmStrut = 0, m_gtkAppId = 0, m_kdeDesktopFile = 0,
               m_wmClientMachine = 0, m_netWmIconGeometry = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    // Opened before the first window maps, so a test that sees the window knows the file is held.
    if (!options.hold.empty() && ::open(options.hold.c_str(), O_RDONLY | O_CLOEXEC) < 0)
        fail("cannot open --hold " + options.hold + ": " + std::strerror(errno));
    Client client(options);
    return options.churn ? client.runChurn() : client.runWindows();
}
