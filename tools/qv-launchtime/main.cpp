// Times a program's start the way a user sees it: the milliseconds from starting PROGRAM until a window whose title
// begins with TITLE is viewable on the X display (it and every ancestor mapped), read from the X server's own map
// and property notices, so the wait takes no processor time from the program it times. With --exit, the
// milliseconds until PROGRAM ends instead (a command-line peer timed by the same clock). Never installed.
//
//   qv-launchtime [--timeout-ms N] --title TITLE -- PROGRAM [ARGS...]
//   qv-launchtime --exit -- PROGRAM [ARGS...]
//
// Prints the milliseconds (three decimals) on stdout. A program that ends before its window shows, a timeout or a
// program that ends with a failure under --exit exit 1. PROGRAM's own output goes to /dev/null. Once the window is
// seen, PROGRAM gets SIGTERM and is waited for.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string title;
    bool untilExit = false;
    int timeoutMs = 60'000;
    char** program = nullptr;
};

[[noreturn]] void usage()
{
    std::fputs("usage: qv-launchtime [--timeout-ms N] (--title TITLE | --exit) -- PROGRAM [ARGS...]\n", stderr);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options options;
    bool titled = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--exit") {
            options.untilExit = true;
        } else if (arg == "--title" && i + 1 < argc) {
            options.title = argv[++i];
            titled = true;
        } else if (arg == "--timeout-ms" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 3'600'000)
                usage();
            options.timeoutMs = int(value);
        } else {
            usage();
        }
    }
    if (i >= argc || titled == options.untilExit)
        usage();
    options.program = argv + i;
    return options;
}

pid_t start(char** program)
{
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("qv-launchtime: fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(program[0], program);
        _exit(127);
    }
    return pid;
}

double msSince(Clock::time_point begun)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
}

int pidfdOf(pid_t pid)
{
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        std::perror("qv-launchtime: pidfd_open");
        std::exit(1);
    }
    return fd;
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class Watcher final {
public:
    Watcher(xcb_connection_t* connection, std::string title) : m_connection(connection), m_title(std::move(title))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        m_netWmName = atom(connection, "_NET_WM_NAME");
        m_utf8 = atom(connection, "UTF8_STRING");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        // Checked: the selection must be in force before the program starts, or its window could come unseen.
        Reply<xcb_generic_error_t> error(
            xcb_request_check(connection,
                              xcb_change_window_attributes_checked(connection, m_root, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        if (error) {
            std::fputs("qv-launchtime: cannot watch the root window\n", stderr);
            std::exit(1);
        }
    }

    /// Whether a watched window with the title is viewable, after handling the events that came. The checks' own
    /// replies may bring events into the connection's queue, where a poll on its socket would not see them: they
    /// are handled here too.
    bool handleEvents()
    {
        for (;;) {
            bool handled = false;
            bool recheck = false;
            while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
                Reply<xcb_generic_event_t> event(raw, &std::free);
                handled = true;
                switch (event->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY:
                    follow(reinterpret_cast<xcb_create_notify_event_t*>(raw)->window);
                    recheck = true;
                    break;
                case XCB_MAP_NOTIFY:
                case XCB_REPARENT_NOTIFY:
                case XCB_PROPERTY_NOTIFY:
                    recheck = true;
                    break;
                case XCB_DESTROY_NOTIFY:
                    m_windows.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(raw)->window);
                    break;
                default:
                    break;
                }
            }
            if (!handled)
                return false;
            if (recheck && anyShown())
                return true;
        }
    }

private:
    void follow(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        m_windows.insert(window);
    }

    bool anyShown()
    {
        for (xcb_window_t window : m_windows) {
            if (viewable(window) && titled(window))
                return true;
        }
        return false;
    }

    bool viewable(xcb_window_t window)
    {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    bool titled(xcb_window_t window)
    {
        for (auto [property, type] :
             {std::pair{m_netWmName, m_utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_ANY)}}) {
            Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 1024),
                                       nullptr),
                &std::free);
            if (!reply || reply->format != 8)
                continue;
            const std::string_view name(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                        size_t(xcb_get_property_value_length(reply.get())));
            return name.starts_with(m_title);
        }
        return false;
    }

    xcb_connection_t* m_connection;
    std::string m_title;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
    std::set<xcb_window_t> m_windows;
};

void end(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

int timeExit(const Options& options)
{
    const auto begun = Clock::now();
    const pid_t pid = start(options.program);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = msSince(begun);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qv-launchtime: %s failed\n", options.program[0]);
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}

int timeWindow(const Options& options)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("qv-launchtime: no X display\n", stderr);
        return 1;
    }
    Watcher watcher(connection, options.title);
    const auto begun = Clock::now();
    const pid_t pid = start(options.program);
    const int pidfd = pidfdOf(pid);
    for (;;) {
        if (watcher.handleEvents()) {
            const double ms = msSince(begun);
            end(pid);
            std::printf("%.3f\n", ms);
            return 0;
        }
        if (xcb_connection_has_error(connection)) {
            std::fputs("qv-launchtime: the X connection broke\n", stderr);
            end(pid);
            return 1;
        }
        const int left = options.timeoutMs - int(msSince(begun));
        if (left <= 0) {
            std::fprintf(stderr, "qv-launchtime: no window titled \"%s\" within %d ms\n", options.title.c_str(),
                         options.timeoutMs);
            end(pid);
            return 1;
        }
        pollfd fds[] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (poll(fds, 2, left) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            // A last look: the window may have shown just before the program ended.
            if (watcher.handleEvents()) {
                std::printf("%.3f\n", msSince(begun));
                waitpid(pid, nullptr, 0);
                return 0;
            }
            std::fprintf(stderr, "qv-launchtime: %s ended before showing \"%s\"\n", options.program[0],
                         options.title.c_str());
            waitpid(pid, nullptr, 0);
            return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    return options.untilExit ? timeExit(options) : timeWindow(options);
}
