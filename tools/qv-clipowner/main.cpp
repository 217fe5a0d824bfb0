// A test owner of CLIPBOARD on raw xcb: it offers exactly the targets its options give and serves them as the
// options say, well or badly. Never installed.
//
//   qv-clipowner [options]
//     --text S             UTF8_STRING, text/plain;charset=utf-8, STRING and TEXT
//     --text-file FILE     the same, with the file's bytes
//     --rtf FILE           text/rtf
//     --png FILE           image/png
//     --tiff FILE          image/tiff
//     --uris URI...        text/uri-list, one URI a line (every argument up to the next option)
//     --cut URI...         the same, marked as a cut the way the desktops' file managers mark one: GNOME's
//                          x-special/gnome-copied-files ("cut", then the URIs) and KDE's cut selection ("1")
//     --password-hint      x-kde-passwordManagerHint, "secret"
//     --concealed          org.nspasteboard.ConcealedType
//     --class C            WM_CLASS of its window ("qv-clipowner,C"); default QvClipowner
//     --chunk N            bytes per INCR chunk (default 65536)
//     --incr-above N       data longer than N bytes goes by INCR (default 262144)
//     --endless            an INCR transfer never ends: the data again and again
//     --serial             one INCR transfer at a time, as xclip serves: a request that comes while one is under
//                          way is dropped unanswered ("dropped TARGET"), and the loss of CLIPBOARD waits for its end
//     --hang               answers no request
//     --ignore-first N     answers none of the first N requests, then all
//     --die-after BYTES    exits at once once a transfer has sent that many bytes
//     --misbehave MODE     wrong-type (every answer typed ATOM), wrong-format (format 16 or 32 on odd data),
//                          incr-lie (an INCR size hint far beyond the data), delete (the property deleted right
//                          after the notice), no-property (a notice naming a property never set)
//     --no-map             leave its window unmapped
//     --claim-pid WHERE    claims its pid (_NET_WM_PID) and this host (WM_CLIENT_MACHINE): "window" on its window,
//                          "leader" on a window of its own named its window's WM_CLIENT_LEADER, "elsewhere" on its
//                          window with another host's name, "other-client" on the root window (another client's),
//                          named its window's WM_CLIENT_LEADER
//     --timestamp          TIMESTAMP: the server time it took CLIPBOARD at (INTEGER, format 32)
//     --hold TARGET        holds the first request for TARGET ("holding TARGET") until a line on stdin says what
//                          to do with it: "answer", "refuse" (a notice without a property) or "end" (exits at once,
//                          unanswered); events that came meanwhile (the loss of CLIPBOARD among them) wait their turn
//
// A line "retake" on stdin takes CLIPBOARD again from the same window at a later time ("owner XID" again); a line
// "conceal" does so offering org.nspasteboard.ConcealedType too, as a program that copies a secret next.
// Prints one line per event on stdout, flushed at once:
//   owner XID          it owns CLIPBOARD
//   request TARGET     a conversion was asked for
//   sent TARGET BYTES  a transfer ended (the last INCR chunk included)
//   lost               another client took CLIPBOARD (the program then exits)

#include <algorithm>
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::vector<std::pair<std::string, std::string>> targets;  // name, bytes
    std::string wmClass = "QvClipowner";
    size_t chunk = 65536;
    size_t incrAbove = 262144;
    bool endless = false;
    bool serial = false;
    bool hang = false;
    long long ignoreFirst = 0;
    long long dieAfter = -1;
    std::string misbehave;
    bool map = true;
    bool timestamp = false;
    std::string claimPid;
    std::string hold;
};

xcb_connection_t* c = nullptr;
xcb_window_t window = 0;
Options options;
long long totalSent = 0;
xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "qv-clipowner: %s\n", what);
    std::exit(2);
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read a file");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

xcb_atom_t intern(const std::string& name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.data()), nullptr);
    if (!r)
        fail("no answer from the X server");
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

std::string atomName(xcb_atom_t a)
{
    auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    if (!r)
        return "?";
    std::string name(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)));
    std::free(r);
    return name;
}

void countSent(size_t bytes)
{
    totalSent += (long long)bytes;
    if (options.dieAfter >= 0 && totalSent >= options.dieAfter) {
        xcb_flush(c);
        _exit(0);
    }
}

struct Transfer {
    std::string target;
    xcb_atom_t type;
    std::string data;
    size_t offset = 0;
    bool finished = false;  // the empty closing chunk is written
};
std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;

bool transferUnderWay()
{
    return std::any_of(transfers.begin(), transfers.end(), [](const auto& t) { return !t.second.finished; });
}

void notify(const xcb_selection_request_event_t& r, xcb_atom_t property)
{
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r.time;
    n.requestor = r.requestor;
    n.selection = r.selection;
    n.target = r.target;
    n.property = property;
    xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
}

void writeChunk(xcb_window_t requestor, xcb_atom_t property, Transfer& t)
{
    const size_t left = t.data.size() - t.offset;
    const size_t n = std::min(left, options.chunk);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, t.type, 8, uint32_t(n),
                        t.data.data() + t.offset);
    t.offset += n;
    if (options.endless && t.offset == t.data.size())
        t.offset = 0;
    if (n == 0) {
        t.finished = true;
        say("sent " + t.target + " " + std::to_string(t.data.size()));
    }
    xcb_flush(c);
    countSent(n);
}

void serve(const xcb_selection_request_event_t& r, xcb_atom_t targetsAtom, xcb_atom_t incrAtom,
           const std::vector<xcb_atom_t>& offered, xcb_atom_t atomType, xcb_atom_t timestampAtom)
{
    const std::string name = atomName(r.target);
    if (options.serial && transferUnderWay()) {
        say("dropped " + name);
        return;
    }
    say("request " + name);
    if (options.hang)
        return;
    if (!options.hold.empty() && name == options.hold) {
        options.hold.clear();
        say("holding " + name);
        std::string line;
        char ch = 0;
        while (::read(STDIN_FILENO, &ch, 1) == 1 && ch != '\n')
            line += ch;
        if (line == "end")
            _exit(0);
        if (line == "refuse") {
            notify(r, XCB_NONE);
            xcb_flush(c);
            return;
        }
    }
    if (options.ignoreFirst > 0) {
        --options.ignoreFirst;
        return;
    }
    const xcb_atom_t property = r.property != XCB_NONE ? r.property : r.target;
    if (options.timestamp && r.target == timestampAtom) {
        const uint32_t time = ownedSince;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
        notify(r, property);
        xcb_flush(c);
        return;
    }
    if (r.target == targetsAtom) {
        std::vector<xcb_atom_t> list{targetsAtom};
        if (options.timestamp)
            list.push_back(timestampAtom);
        list.insert(list.end(), offered.begin(), offered.end());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, atomType, 32, uint32_t(list.size()),
                            list.data());
        notify(r, property);
        xcb_flush(c);
        return;
    }
    const std::string* data = nullptr;
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i] == r.target)
            data = &options.targets[i].second;
    }
    if (!data) {
        notify(r, XCB_NONE);
        xcb_flush(c);
        return;
    }
    if (options.misbehave == "no-property") {
        notify(r, property);
        xcb_flush(c);
        return;
    }
    const xcb_atom_t type = options.misbehave == "wrong-type" ? atomType : r.target;
    if (data->size() > options.incrAbove || options.endless) {
        uint32_t size = options.misbehave == "incr-lie" ? 0xFFFFFFFFu : uint32_t(data->size());
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, r.requestor, XCB_CW_EVENT_MASK, &events);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, incrAtom, 32, 1, &size);
        transfers[{r.requestor, property}] = Transfer{name, type, *data};
        notify(r, property);
        xcb_flush(c);
        return;
    }
    uint8_t format = 8;
    uint32_t units = uint32_t(data->size());
    if (options.misbehave == "wrong-format") {
        format = data->size() % 2 ? 32 : 16;  // a length that is no whole number of units
        units = uint32_t(data->size() / (format / 8));
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, property, type, format, units, data->data());
    notify(r, property);
    if (options.misbehave == "delete")
        xcb_delete_property(c, r.requestor, property);
    xcb_flush(c);
    say("sent " + name + " " + std::to_string(data->size()));
    countSent(data->size());
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> const char* {
            if (i + 1 >= argc)
                fail("an option lacks its value");
            return argv[++i];
        };
        if (a == "--text") {
            const std::string s = next();
            for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
                options.targets.push_back({t, s});
        } else if (a == "--text-file") {
            const std::string s = readFile(next());
            for (const char* t : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
                options.targets.push_back({t, s});
        } else if (a == "--rtf") {
            options.targets.push_back({"text/rtf", readFile(next())});
        } else if (a == "--png") {
            options.targets.push_back({"image/png", readFile(next())});
        } else if (a == "--tiff") {
            options.targets.push_back({"image/tiff", readFile(next())});
        } else if (a == "--uris" || a == "--cut") {
            std::string list;
            std::string gnome = "cut";
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
                list += std::string(argv[++i]) + "\r\n";
                gnome += "\n" + std::string(argv[i]);
            }
            options.targets.push_back({"text/uri-list", list});
            if (a == "--cut") {
                options.targets.push_back({"x-special/gnome-copied-files", gnome});
                options.targets.push_back({"application/x-kde-cutselection", "1"});
            }
        } else if (a == "--password-hint") {
            options.targets.push_back({"x-kde-passwordManagerHint", "secret"});
        } else if (a == "--concealed") {
            options.targets.push_back({"org.nspasteboard.ConcealedType", ""});
        } else if (a == "--class") {
            options.wmClass = next();
        } else if (a == "--chunk") {
            options.chunk = std::max<size_t>(1, std::strtoull(next(), nullptr, 10));
        } else if (a == "--incr-above") {
            options.incrAbove = std::strtoull(next(), nullptr, 10);
        } else if (a == "--endless") {
            options.endless = true;
        } else if (a == "--serial") {
            options.serial = true;
        } else if (a == "--hang") {
            options.hang = true;
        } else if (a == "--ignore-first") {
            options.ignoreFirst = std::clamp(std::strtoll(next(), nullptr, 10), 0LL, 1000LL);
        } else if (a == "--die-after") {
            options.dieAfter = std::strtoll(next(), nullptr, 10);
        } else if (a == "--misbehave") {
            options.misbehave = next();
        } else if (a == "--no-map") {
            options.map = false;
        } else if (a == "--claim-pid") {
            options.claimPid = next();
        } else if (a == "--timestamp") {
            options.timestamp = true;
        } else if (a == "--hold") {
            options.hold = next();
        } else {
            fail("unknown option");
        }
    }

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        fail("no display");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t clipboard = intern("CLIPBOARD");
    const xcb_atom_t targetsAtom = intern("TARGETS");
    const xcb_atom_t incrAtom = intern("INCR");
    const xcb_atom_t atomType = intern("ATOM");
    const xcb_atom_t stamp = intern("QV_CLIPOWNER_TIME");
    std::vector<xcb_atom_t> offered;
    for (const auto& [name, bytes] : options.targets)
        offered.push_back(intern(name));

    window = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 120, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string wmClass = "qv-clipowner" + std::string(1, '\0') + options.wmClass + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.data());
    const std::string title = "qv-clipowner";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    if (!options.claimPid.empty()) {
        const xcb_atom_t pidAtom = intern("_NET_WM_PID");
        const xcb_atom_t leaderAtom = intern("WM_CLIENT_LEADER");
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        const std::string machine = options.claimPid == "elsewhere" ? std::string("elsewhere.invalid") : host;
        const uint32_t pid = uint32_t(::getpid());
        xcb_window_t claimant = window;
        if (options.claimPid == "leader") {
            claimant = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, claimant, screen->root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        } else if (options.claimPid == "other-client") {
            claimant = screen->root;
        } else if (options.claimPid != "window" && options.claimPid != "elsewhere") {
            fail("unknown --claim-pid");
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, claimant, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, claimant, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8,
                            uint32_t(machine.size()), machine.data());
        if (claimant != window)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, leaderAtom, XCB_ATOM_WINDOW, 32, 1, &claimant);
    }
    if (options.map)
        xcb_map_window(c, window);
    const xcb_atom_t timestampAtom = intern("TIMESTAMP");
    // Events that came while waiting for the time are served afterwards.
    std::vector<xcb_generic_event_t*> held;
    const auto take = [&] {
        // A server time for the ownership: the notice of a property change carries one.
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (time == XCB_CURRENT_TIME) {
            xcb_generic_event_t* e = xcb_wait_for_event(c);
            if (!e)
                fail("the X server closed the connection");
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && p->window == window && p->atom == stamp) {
                time = p->time;
                std::free(e);
            } else {
                held.push_back(e);
            }
        }
        xcb_set_selection_owner(c, window, clipboard, time);
        auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
        if (!owner || owner->owner != window)
            fail("could not take CLIPBOARD");
        std::free(owner);
        ownedSince = time;
        say("owner " + std::to_string(window));
    };
    take();

    std::string input;
    bool inputOpen = true;
    bool lost = false;
    for (;;) {
        if (lost && !(options.serial && transferUnderWay()))
            break;
        xcb_generic_event_t* e = nullptr;
        if (!held.empty()) {
            e = held.front();
            held.erase(held.begin());
        } else if (!(e = xcb_poll_for_event(c))) {
            if (xcb_connection_has_error(c))
                break;
            pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            ::poll(fds, inputOpen ? 2 : 1, -1);
            if (inputOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
                char buffer[256];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0)
                    inputOpen = false;
                else
                    input.append(buffer, size_t(n));
                for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
                    if (input.compare(0, end, "retake") == 0) {
                        take();
                    } else if (input.compare(0, end, "conceal") == 0) {
                        options.targets.push_back({"org.nspasteboard.ConcealedType", ""});
                        offered.push_back(intern("org.nspasteboard.ConcealedType"));
                        take();
                    }
                }
            }
            continue;
        }
        const uint8_t type = e->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            serve(*reinterpret_cast<xcb_selection_request_event_t*>(e), targetsAtom, incrAtom, offered, atomType,
                  timestampAtom);
        } else if (type == XCB_SELECTION_CLEAR) {
            say("lost");
            lost = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            const auto it = transfers.find({p->window, p->atom});
            if (p->state == XCB_PROPERTY_DELETE && it != transfers.end()) {
                if (it->second.finished)
                    transfers.erase(it);
                else
                    writeChunk(p->window, p->atom, it->second);
            }
        }
        std::free(e);
    }
    // The server may drop what a client that has gone left unread: the answers sent so far are read first.
    if (lost)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return 0;
}
