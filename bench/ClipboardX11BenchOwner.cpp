#include "ClipboardX11BenchOwner.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include <xcb/xcb.h>

#include <QCoreApplication>

namespace qv::bench {

namespace {

using OwnerClock = std::chrono::steady_clock;

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_NONE;
    std::free(r);
    return atom;
}

bool readLine(int fd)
{
    char ch = 0;
    while (::read(fd, &ch, 1) == 1) {
        if (ch == '\n')
            return true;
    }
    return false;
}

}  // namespace

QString burstCopyText(int index)
{
    return QStringLiteral("burst copy %1").arg(index);
}

int burstCopyIndex(const QString& text)
{
    if (!text.startsWith(QLatin1String("burst copy ")))
        return -1;
    bool ok = false;
    const int index = text.mid(11).toInt(&ok);
    return ok ? index : -1;
}

int driveOwner(int perSecond, int copies, bool inOrder)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    copies = std::max(copies, 0);
    const auto n = static_cast<size_t>(copies);
    std::vector<xcb_window_t> windows(n);
    std::unordered_map<xcb_window_t, int> indexOf;
    for (int i = 0; i < copies; ++i) {
        windows[size_t(i)] = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, windows[size_t(i)], screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        indexOf.emplace(windows[size_t(i)], i);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    if (!readLine(STDIN_FILENO))
        return 1;

    std::vector<OwnerClock::time_point> taken(n);
    std::vector<OwnedCopy> log(n);
    std::vector<bool> lost(n, false);
    const auto start = OwnerClock::now();
    const auto period = std::chrono::nanoseconds(1'000'000'000 / std::max(perSecond, 1));
    double late = 0;
    int next = 0;
    const int fd = xcb_get_file_descriptor(c);
    const auto serveQueued = [&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const quint8 type = e->response_type & 0x7F;
            if (type == XCB_SELECTION_CLEAR) {
                const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(e);
                if (const auto it = indexOf.find(clear->owner); it != indexOf.end() && !lost[size_t(it->second)]) {
                    lost[size_t(it->second)] = true;
                    log[size_t(it->second)].heldMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(
                                                                   OwnerClock::now() - taken[size_t(it->second)])
                                                                   .count();
                }
            } else if (type == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = XCB_NONE;
                const auto it = indexOf.find(request->owner);
                if (it != indexOf.end()) {
                    const int i = it->second;
                    if (lost[size_t(i)]) {
                        ++log[size_t(i)].askedAfter;
                    } else if (request->target == targets) {
                        const xcb_atom_t offered[] = {targets, utf8};
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                            XCB_ATOM_ATOM, 32, 2, offered);
                        notify.property = request->property;
                        log[size_t(i)].askedTargets = true;
                    } else if (request->target == utf8) {
                        const QByteArray text = burstCopyText(i).toUtf8();
                        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8, 8,
                                            quint32(text.size()), text.constData());
                        notify.property = request->property;
                        log[size_t(i)].servedText = true;
                    }
                }
                xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(c);
            }
            std::free(e);
        }
    };
    for (;;) {
        // An owner in order serves what reached it before it makes a copy that is due.
        if (inOrder)
            serveQueued();
        const auto now = OwnerClock::now();
        if (next < copies && now >= start + next * period) {
            late = std::max(late, std::chrono::duration<double, std::milli>(now - (start + next * period)).count());
            xcb_set_selection_owner(c, windows[size_t(next)], clipboard, XCB_CURRENT_TIME);
            xcb_flush(c);
            taken[size_t(next)] = OwnerClock::now();
            // The server tells a client nothing when it takes the selection from itself: the last copy is gone now.
            if (next > 0 && !lost[size_t(next - 1)]) {
                lost[size_t(next - 1)] = true;
                log[size_t(next - 1)].heldMicroseconds =
                    std::chrono::duration_cast<std::chrono::microseconds>(taken[size_t(next)] - taken[size_t(next - 1)])
                        .count();
            }
            if (++next == copies) {
                std::printf("copied\n");
                std::fflush(stdout);
            }
            continue;
        }
        serveQueued();
        if (xcb_connection_has_error(c))
            return 1;
        int wait = 20;
        if (next < copies) {
            const auto due = start + next * period;
            wait =
                int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(due - OwnerClock::now()).count()));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(fds, next < copies ? 1 : 2, wait);
        if (next == copies && (fds[1].revents & (POLLIN | POLLHUP)))
            break;
    }
    for (int i = 0; i < copies; ++i) {
        const OwnedCopy& o = log[size_t(i)];
        std::printf("copy %d %lld %d %d %d %u\n", i, static_cast<long long>(o.heldMicroseconds), int(o.askedTargets),
                    int(o.servedText), o.askedAfter, unsigned(windows[size_t(i)]));
    }
    std::printf("late_us %lld\n", static_cast<long long>(late * 1000));
    std::fflush(stdout);
    xcb_disconnect(c);
    return 0;
}

OwnerReport parseOwnerReport(const QByteArray& output, int copies)
{
    OwnerReport report;
    std::vector<OwnedCopy> parsed(static_cast<size_t>(std::max(copies, 0)));
    int seen = 0;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 7 && f[0] == "copy") {
            const int i = f[1].toInt();
            if (i < 0 || i >= copies)
                continue;
            OwnedCopy& o = parsed[size_t(i)];
            o.heldMicroseconds = f[2].toLongLong();
            o.askedTargets = f[3] == "1";
            o.servedText = f[4] == "1";
            o.askedAfter = f[5].toInt();
            o.window = f[6].toUInt();
            ++seen;
        } else if (f.size() == 2 && f[0] == "late_us") {
            report.lateMs = double(f[1].toLongLong()) / 1000;
        }
    }
    if (seen == copies)
        report.copies = std::move(parsed);
    return report;
}

QString clipownerPath()
{
    const QString override = qEnvironmentVariable("QV_CLIPOWNER");
    return override.isEmpty()
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/qv-clipowner/qv-clipowner")
               : override;
}

}  // namespace qv::bench
