#include "ClipboardX11/OwnerChangeReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <QHash>
#include <QSet>
#include <QThread>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "PlatformX11/XcbWaits.h"

namespace qv::clipboard {

namespace {

using Clock = std::chrono::steady_clock;
using platform::XcbConnection;
using platform::XcbPtr;

// Requestor windows: those of the owners in flight, and as many resting.
constexpr int windowCount = 2 * OwnerChangeReader::maxInFlight;
// A window whose conversion may still be answered rests until it was, at most this long (an owner that ended never
// answers); one whose owner waits to begin an INCR transfer into it rests past the owners' own time-outs. So no
// stray answer lands in a later conversion's property.
constexpr auto drainTime = std::chrono::seconds(10);
constexpr auto incrRestTime = std::chrono::seconds(30);
// The most target atoms taken from an owner.
constexpr quint32 maxTargets = 4096;

// Whether request sequence `a` came before `b`, across wraps.
bool sentBefore(unsigned int a, unsigned int b)
{
    return int(a - b) < 0;
}

}  // namespace

class OwnerChangeReader::Worker final {
public:
    explicit Worker(Options options) : m_options(std::move(options)) {}

    void stop()
    {
        if (m_thread) {
            m_stopping = true;
            wake();
            m_thread->wait();
        }
        const std::lock_guard lock(m_syncMutex);
        m_synced.notify_all();
    }

    ~Worker()
    {
        stop();
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // False when the server announces no owner changes.
    Expected<bool, QString> start()
    {
        auto set = setUp(Clock::now() + m_options.setupTimeout);
        if (!set || !*set)
            return set;
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return Unexpected(QStringLiteral("eventfd"));
        m_thread.reset(QThread::create([this] { loop(); }));
        m_thread->setObjectName(QStringLiteral("app.quorvelle.clipboard.owners"));
        m_thread->start();
        return true;
    }

    std::atomic<quint64> m_count{0};
    std::atomic<qint64> m_received{0};

    bool catchUp(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_syncMutex);
        const quint64 wanted = ++m_syncWanted;
        wake();
        return m_synced.wait_for(lock, bound, [&] { return m_syncDone >= wanted || m_stopping; })
               && m_syncDone >= wanted;
    }

private:
    struct Conversion {
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        unsigned int sequence = 0;
        bool asked = false;
        std::optional<xcb_selection_notify_event_t> answer;
        // Nobody can answer it any more: the server passed it on after the change, or the owner ended.
        bool lost = false;
        bool pending() const { return asked && !answer && !lost; }
    };
    struct Read {
        quint64 count = 0;
        xcb_window_t owner = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        int slot = -1;
        // The sequence of the first change counted after this one's.
        std::optional<unsigned int> nextChange;
        std::optional<unsigned int> pidRequest;
        std::optional<unsigned int> watchRequest;
        Conversion targets;
        Conversion text;
        // The targets were read and call for the text.
        bool wantsText = false;
        Clock::time_point deadline;
        QByteArrayList names;
        std::optional<qint64> pid;
    };
    struct Slot {
        xcb_window_t window = XCB_NONE;
        bool busy = false;
        // Past a read, the targets whose answers may still come into the window (passed on to a later owner), or
        // an INCR transfer left waiting: the window asks nothing until they came or the rest ended.
        QList<xcb_atom_t> draining;
        bool incrLeft = false;
        Clock::time_point restUntil{};
        bool free(Clock::time_point now) const
        {
            return !busy && ((draining.isEmpty() && !incrLeft) || restUntil <= now);
        }
    };

    void wake()
    {
        const quint64 one = 1;
        if (m_wakeFd >= 0)
            (void)!::write(m_wakeFd, &one, sizeof one);
    }

    template <class Reply, class Cookie>
    XcbPtr<Reply> reply(Cookie cookie, Clock::time_point deadline)
    {
        auto wait = platform::xcbwaits::waitForReply(m_connection, cookie.sequence, XcbConnection::Deadline(deadline),
                                                     [this] { drainEvents(); });
        return XcbPtr<Reply>(static_cast<Reply*>(wait.reply.release()));
    }
    // A question to the server (not to an owner): a busy one is slow like an owner.
    Clock::time_point serverDeadline() const
    {
        return Clock::now() + std::max(m_options.inactivityTimeout, XcbConnection::workerReplyTimeout);
    }

    xcb_atom_t intern(const char* name, Clock::time_point deadline)
    {
        const auto answer = reply<xcb_intern_atom_reply_t>(
            xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), deadline);
        if (!answer)
            return XCB_NONE;
        m_names.insert(answer->atom, QByteArray(name));
        return answer->atom;
    }

    Expected<bool, QString> setUp(Clock::time_point deadline)
    {
        int screenNumber = 0;
        m_connection =
            xcb_connect(m_options.displayName.isEmpty() ? nullptr : m_options.displayName.constData(), &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return Unexpected(QStringLiteral("no connection to the X server"));
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_clientMask = ~setup->resource_id_mask;
        const xcb_screen_t* screen = nullptr;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
            if (i == screenNumber)
                screen = it.data;
        }
        if (!screen)
            return Unexpected(QStringLiteral("no such screen"));
        // xcb waits for extension data without a bound: ask, and take it only after a round trip brought it in.
        xcb_prefetch_extension_data(m_connection, &xcb_xfixes_id);
        xcb_prefetch_extension_data(m_connection, &xcb_res_id);
        if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection), deadline))
            return Unexpected(QStringLiteral("the X server did not answer"));
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!fixes || !fixes->present)
            return false;
        if (!reply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version(m_connection, 2, 0), deadline))
            return Unexpected(QStringLiteral("the X server did not answer"));
        m_fixesEvent = fixes->first_event;
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
        m_hasRes = res && res->present;
        m_selection = intern("CLIPBOARD", deadline);
        m_targets = intern("TARGETS", deadline);
        m_incr = intern("INCR", deadline);
        m_utf8 = intern("UTF8_STRING", deadline);
        m_targetsProperty = intern("QV_OWNER_TARGETS", deadline);
        m_textProperty = intern("QV_OWNER_TEXT", deadline);
        if (!m_selection || !m_targets || !m_incr || !m_utf8 || !m_targetsProperty || !m_textProperty)
            return Unexpected(QStringLiteral("the X server did not answer"));
        for (Slot& slot : m_slots) {
            slot.window = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, slot.window, screen->root, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_xfixes_select_selection_input(m_connection, m_slots[0].window, m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // A round trip, so that no change after the start goes uncounted.
        if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection), deadline))
            return Unexpected(QStringLiteral("the X server did not answer"));
        return true;
    }

    void loop()
    {
        const int xfd = xcb_get_file_descriptor(m_connection);
        while (!m_stopping && !xcb_connection_has_error(m_connection)) {
            drainEvents();
            progress();
            xcb_flush(m_connection);
            if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_connection)) {
                const XcbPtr<xcb_generic_event_t> owned(queued);
                handleEvent(*owned);
                continue;
            }
            if (std::ranges::any_of(m_reads, [this](const auto& e) { return due(e.second); }))
                continue;
            int wait = -1;
            if (!m_reads.empty()) {
                auto next = Clock::time_point::max();
                for (const auto& [count, r] : m_reads)
                    next = std::min(next, r.deadline);
                wait = int(std::clamp<qint64>(std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(),
                                              0, 60'000));
            }
            pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
            ::poll(fds, 2, wait);
            if (fds[1].revents & POLLIN) {
                quint64 n = 0;
                (void)!::read(m_wakeFd, &n, sizeof n);
                sync();
            }
        }
        const std::lock_guard lock(m_syncMutex);
        m_synced.notify_all();
    }

    // A round trip answers for every event the server sent before it: the changes made before a `catchUp` are
    // counted once it ends.
    void sync()
    {
        quint64 wanted = 0;
        {
            const std::lock_guard lock(m_syncMutex);
            wanted = m_syncWanted;
        }
        if (wanted == m_syncDoneHere)
            return;
        if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection), serverDeadline()))
            return;
        drainEvents();
        m_syncDoneHere = wanted;
        const std::lock_guard lock(m_syncMutex);
        m_syncDone = wanted;
        m_synced.notify_all();
    }

    void drainEvents()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const XcbPtr<xcb_generic_event_t> owned(event);
            handleEvent(*owned);
        }
    }

    // Records what came and asks a new owner at once; never waits, since it also runs inside the waits.
    void handleEvent(const xcb_generic_event_t& event)
    {
        const quint8 type = event.response_type & 0x7F;
        if (type == quint8(m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY)) {
            const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
            if (e.selection == m_selection)
                changed(e, event.full_sequence);
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (e.selection != m_selection)
                return;
            // A window asks for a target once a read, and asks nothing more until what it asked was answered.
            for (auto& [count, r] : m_reads) {
                if (r.slot < 0 || m_slots[size_t(r.slot)].window != e.requestor)
                    continue;
                for (Conversion* c : {&r.targets, &r.text}) {
                    if (c->pending() && c->target == e.target)
                        c->answer = e;
                }
            }
            for (Slot& slot : m_slots) {
                if (!slot.busy && slot.window == e.requestor && slot.draining.removeOne(e.target)
                    && e.property != XCB_NONE) {
                    xcb_delete_property(m_connection, slot.window, e.property);
                    xcb_flush(m_connection);
                }
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
            ownerGone([&](const Read& r) { return r.owner == e.window; });
        } else if (type == 0) {
            // The owner's window was gone before it could be watched.
            ownerGone([&](const Read& r) { return r.watchRequest == event.full_sequence; });
        }
    }

    template <class Which>
    void ownerGone(Which which)
    {
        for (auto& [count, r] : m_reads) {
            if (!which(r))
                continue;
            for (Conversion* c : {&r.targets, &r.text}) {
                if (c->pending())
                    c->lost = true;
            }
        }
    }

    // The client a window belongs to, as its resource id tells.
    xcb_window_t clientOf(xcb_window_t window) const { return window & m_clientMask; }

    void changed(const xcb_xfixes_selection_notify_event_t& e, unsigned int sequence)
    {
        const quint64 count = m_count.load() + 1;
        m_count.store(count);
        for (auto& [c, r] : m_reads) {
            if (r.nextChange)
                continue;
            r.nextChange = sequence;
            // The server passed a conversion on after the change: a later owner has it.
            for (Conversion* conversion : {&r.targets, &r.text}) {
                if (conversion->pending() && sentBefore(sequence, conversion->sequence))
                    conversion->lost = true;
            }
        }
        const bool wanted = m_options.changed && m_options.changed(count);
        if (wanted)
            ask(e, count);
        if (m_options.asked)
            m_options.asked(count);
    }

    void ask(const xcb_xfixes_selection_notify_event_t& e, quint64 count)
    {
        if (e.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER || e.owner == XCB_NONE) {
            answer(Answer{count, true, false, true, {}, std::nullopt, std::nullopt});
            return;
        }
        const int slot = freeSlot();
        if (slot < 0 || m_reads.size() >= size_t(maxInFlight)) {
            answer(Answer{count});
            return;
        }
        Read& r = m_reads[count];
        r.count = count;
        r.owner = e.owner;
        r.time = e.selection_timestamp;
        r.slot = slot;
        r.deadline = Clock::now() + m_options.inactivityTimeout;
        m_slots[size_t(slot)].busy = true;
        r.targets.target = m_targets;
        r.targets.property = m_targetsProperty;
        r.text.target = m_utf8;
        r.text.property = m_textProperty;
        convert(r, r.targets);
        // A client whose last copy was a plain text is asked for this one's text at once too, in the same trip:
        // a program copying fast gives each copy up within milliseconds. Should the targets say otherwise (a
        // password manager's hint), the text is dropped unread.
        if (m_plainClients.contains(clientOf(r.owner)))
            convert(r, r.text);
        // The owner's client and the watch of its end come while the owner answers.
        if (m_hasRes) {
            xcb_res_client_id_spec_t spec{r.owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            r.pidRequest = xcb_res_query_client_ids(m_connection, 1, &spec).sequence;
        }
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        r.watchRequest = xcb_change_window_attributes(m_connection, r.owner, XCB_CW_EVENT_MASK, &events).sequence;
        xcb_flush(m_connection);
    }

    int freeSlot() const
    {
        const auto now = Clock::now();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].free(now))
                return int(i);
        }
        return -1;
    }

    void convert(const Read& r, Conversion& c)
    {
        const xcb_window_t window = m_slots[size_t(r.slot)].window;
        xcb_delete_property(m_connection, window, c.property);
        c.asked = true;
        c.sequence = xcb_convert_selection(m_connection, window, m_selection, c.target, c.property, r.time).sequence;
    }

    // Whether the read has something to go on with now.
    static bool due(const Read& r)
    {
        const Conversion& c = r.wantsText ? r.text : r.targets;
        return c.answer || c.lost;
    }

    // Answers that came, conversions nobody can answer any more, and silent owners, oldest change first. Each read
    // is looked up again by its change: the waits below handle events, which may add reads.
    void progress()
    {
        std::vector<quint64> counts;
        for (const auto& [count, r] : m_reads)
            counts.push_back(count);
        for (const quint64 count : counts) {
            auto it = m_reads.find(count);
            if (it == m_reads.end())
                continue;
            Read& r = it->second;
            Conversion& c = r.wantsText ? r.text : r.targets;
            if (c.lost)
                finish(count, Answer{count, false, true});
            else if (c.answer && !r.wantsText)
                targetsCame(count);
            else if (c.answer)
                textCame(count);
            else if (Clock::now() >= r.deadline)
                finish(count, Answer{count});
        }
    }

    // The property an owner answered into, read whole up to `units` and deleted; none when it refused, or the
    // server did not answer. One that begins an INCR transfer is left as it is, so that the transfer never begins.
    XcbPtr<xcb_get_property_reply_t> take(quint64 count, Conversion& c, quint32 units)
    {
        // The property asked for, whatever other one an owner names.
        const bool refused = std::exchange(c.answer->property, XCB_NONE) == XCB_NONE;
        const xcb_atom_t property = c.property;
        c.asked = false;
        if (refused)
            return nullptr;
        const xcb_window_t window = m_slots[size_t(m_reads.at(count).slot)].window;
        auto got = reply<xcb_get_property_reply_t>(
            xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), serverDeadline());
        if (!got || got->type == m_incr) {
            // The window rests: the owner may still write there, or waits for it.
            c.asked = true;
            c.lost = true;
            return got;
        }
        xcb_delete_property(m_connection, window, property);
        xcb_flush(m_connection);
        m_received += xcb_get_property_value_length(got.get());
        return got;
    }

    void targetsCame(quint64 count)
    {
        const auto got = take(count, m_reads.at(count).targets, maxTargets);
        if (!got || got->type == m_incr || got->bytes_after > 0 || got->format != 32) {
            finish(count, Answer{count});
            return;
        }
        const int length = xcb_get_property_value_length(got.get());
        QList<xcb_atom_t> atoms(length / 4);
        std::memcpy(atoms.data(), xcb_get_property_value(got.get()), size_t(atoms.size()) * 4);
        QByteArrayList names;
        if (!namesOf(atoms, names)) {
            finish(count, Answer{count});
            return;
        }
        std::optional<qint64> pid;
        if (const auto request = m_reads.at(count).pidRequest) {
            m_reads.at(count).pidRequest.reset();
            pid = ownerPid(
                reply<xcb_res_query_client_ids_reply_t>(xcb_res_query_client_ids_cookie_t{*request}, serverDeadline()));
        }
        // The waits handled events, which may have added reads: looked up again.
        Read& r = m_reads.at(count);
        r.names = std::move(names);
        r.pid = pid;
        const Need need = m_options.need ? m_options.need(r.names, r.pid) : Need::more;
        const xcb_window_t client = clientOf(r.owner);
        if (need == Need::text) {
            if (m_plainClients.size() >= 64)
                m_plainClients.clear();
            m_plainClients.insert(client);
        } else {
            m_plainClients.remove(client);
        }
        if (need == Need::nothing) {
            finish(count, Answer{count, true, false, false, r.names, r.pid, std::nullopt});
        } else if (need == Need::more) {
            finish(count, Answer{count});
        } else if (!r.text.asked && r.nextChange) {
            // Asked now, the text would reach a later owner.
            finish(count, Answer{count, false, true});
        } else {
            r.wantsText = true;
            r.deadline = Clock::now() + m_options.inactivityTimeout;
            if (!r.text.asked) {
                convert(r, r.text);
                xcb_flush(m_connection);
            }
        }
    }

    void textCame(quint64 count)
    {
        const auto units = quint32(std::clamp<qint64>(m_options.textBytes, 0, qint64(1) << 28) / 4 + 1);
        const auto got = take(count, m_reads.at(count).text, units);
        if (!got || got->type == m_incr || got->bytes_after > 0) {
            finish(count, Answer{count});
            return;
        }
        const Read& r = m_reads.at(count);
        QByteArray text(static_cast<const char*>(xcb_get_property_value(got.get())),
                        xcb_get_property_value_length(got.get()));
        finish(count, Answer{count, true, false, false, r.names, r.pid, std::move(text)});
    }

    // The names of `atoms`, unknown ones asked for at once under one deadline.
    bool namesOf(const QList<xcb_atom_t>& atoms, QByteArrayList& out)
    {
        const auto deadline = serverDeadline();
        QList<std::pair<xcb_atom_t, unsigned int>> asked;
        for (const xcb_atom_t a : atoms) {
            if (a != XCB_NONE && !m_names.contains(a)
                && std::ranges::none_of(asked, [a](const auto& p) { return p.first == a; }))
                asked.append({a, xcb_get_atom_name(m_connection, a).sequence});
        }
        for (const auto& [a, sequence] : asked) {
            const auto answer = reply<xcb_get_atom_name_reply_t>(xcb_get_atom_name_cookie_t{sequence}, deadline);
            if (!answer)
                return false;
            m_names.insert(
                a, QByteArray(xcb_get_atom_name_name(answer.get()), xcb_get_atom_name_name_length(answer.get())));
        }
        for (const xcb_atom_t a : atoms) {
            const QByteArray name = m_names.value(a);
            if (!name.isEmpty() && !out.contains(name))
                out.append(name);
        }
        return true;
    }

    static std::optional<qint64> ownerPid(const XcbPtr<xcb_res_query_client_ids_reply_t>& ids)
    {
        if (!ids)
            return std::nullopt;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0
                || xcb_res_client_id_value_value_length(it.data) < 1)
                continue;
            if (const quint32 pid = *xcb_res_client_id_value_value(it.data); pid > 0)
                return qint64(pid);
        }
        return std::nullopt;
    }

    void finish(quint64 count, Answer a)
    {
        const auto it = m_reads.find(count);
        if (it == m_reads.end())
            return;
        Read r = std::move(it->second);
        m_reads.erase(it);
        if (r.pidRequest)
            xcb_discard_reply(m_connection, *r.pidRequest);
        Slot& slot = m_slots[size_t(r.slot)];
        slot.busy = false;
        // A text asked for and not wanted after all is dropped unread.
        for (Conversion* c : {&r.targets, &r.text}) {
            if (c->answer && c->answer->property != XCB_NONE) {
                xcb_delete_property(m_connection, slot.window, c->property);
                c->asked = false;
            }
        }
        // An answer may still come into the window's property, or an owner waits to begin an INCR transfer there.
        slot.draining.clear();
        slot.incrLeft = false;
        for (const Conversion* c : {&r.targets, &r.text}) {
            if (c->asked && !c->answer)
                slot.draining.append(c->target);
            else if (c->asked && c->lost)
                slot.incrLeft = true;
        }
        slot.restUntil = Clock::now() + (slot.incrLeft ? incrRestTime : drainTime);
        if (std::ranges::none_of(m_reads, [&](const auto& e) { return e.second.owner == r.owner; })) {
            const quint32 none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(m_connection, r.owner, XCB_CW_EVENT_MASK, &none);
        }
        xcb_flush(m_connection);
        answer(std::move(a));
    }

    void answer(Answer a)
    {
        if (m_options.answered)
            m_options.answered(std::move(a));
    }

    Options m_options;
    std::unique_ptr<QThread> m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    xcb_connection_t* m_connection = nullptr;
    quint8 m_fixesEvent = 0;
    bool m_hasRes = false;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_targetsProperty = XCB_NONE;
    xcb_atom_t m_textProperty = XCB_NONE;
    xcb_window_t m_clientMask = 0;
    // Clients whose last copy read was a plain text.
    QSet<xcb_window_t> m_plainClients;
    std::array<Slot, windowCount> m_slots{};
    std::mutex m_syncMutex;
    std::condition_variable m_synced;
    quint64 m_syncWanted = 0;
    quint64 m_syncDone = 0;
    quint64 m_syncDoneHere = 0;
    std::map<quint64, Read> m_reads;
    QHash<xcb_atom_t, QByteArray> m_names;
};

Expected<std::unique_ptr<OwnerChangeReader>, QString> OwnerChangeReader::start(Options options)
{
    auto worker = std::make_unique<Worker>(std::move(options));
    const auto started = worker->start();
    if (!started)
        return Unexpected(started.error());
    if (!*started)
        return std::unique_ptr<OwnerChangeReader>();
    return std::unique_ptr<OwnerChangeReader>(new OwnerChangeReader(std::move(worker)));
}

OwnerChangeReader::OwnerChangeReader(std::unique_ptr<Worker> worker) : m_worker(std::move(worker)) {}

OwnerChangeReader::~OwnerChangeReader() = default;

quint64 OwnerChangeReader::changeCount() const
{
    return m_worker->m_count.load();
}

void OwnerChangeReader::stop()
{
    m_worker->stop();
}

bool OwnerChangeReader::catchUp(std::chrono::milliseconds bound)
{
    return m_worker->catchUp(bound);
}

qint64 OwnerChangeReader::receivedBytes() const
{
    return m_worker->m_received.load();
}

}  // namespace qv::clipboard
