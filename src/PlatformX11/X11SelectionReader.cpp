#include "PlatformX11/X11SelectionReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>

#include <QHash>
#include <QThread>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "PlatformX11/XcbWaits.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = XcbConnection::Deadline;

// Property reads come in pieces of this many 32-bit units, so that no single reply is huge.
constexpr quint32 kPieceUnits = 1 << 18;
// Conversions take turns over these properties: an owner whose transfer was given up, and which still waits for
// its property to be deleted, never writes into a later conversion's.
constexpr int kPropertyCount = 8;

}  // namespace

class X11SelectionReader::Worker final : public Session {
public:
    explicit Worker(Options options) : m_options(std::move(options))
    {
        m_byteCap = m_options.byteCap;
        m_inactivity = m_options.inactivityTimeout.count();
        m_overall = m_options.overallTimeout.count();
    }

    ~Worker() override
    {
        if (m_thread) {
            m_stopping = true;
            wake();
            m_thread->wait();
        }
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    Expected<void, QString> start()
    {
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return Unexpected(QStringLiteral("eventfd"));
        // Shared: after a start that timed out, the thread may still set it.
        auto ready = std::make_shared<std::promise<Expected<void, QString>>>();
        auto started = ready->get_future();
        m_thread.reset(QThread::create([this, ready] { run(*ready); }));
        m_thread->setObjectName(m_options.threadName);
        m_thread->start();
        if (started.wait_for(m_options.setupTimeout + std::chrono::seconds(1)) != std::future_status::ready) {
            // The connection's set-up is read without a bound by xcb; give up on it and let the thread end.
            m_stopping = true;
            wake();
            return Unexpected(QStringLiteral("the X server did not answer"));
        }
        auto result = started.get();
        if (!result) {
            m_thread->wait();
            m_thread.reset();
        }
        return result;
    }

    void post(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        wake();
    }

    std::atomic<quint64> m_changeCount{0};
    std::atomic<qint64> m_received{0};
    std::atomic<qint64> m_byteCap{0};
    std::atomic<qint64> m_inactivity{0};
    std::atomic<qint64> m_overall{0};

    // Session, on the worker thread only.
    quint64 changeCount() const override { return m_sessionCount; }
    bool changed() const override { return m_changeCount.load() != m_sessionCount || m_stopping; }
    QByteArrayList targets() override;
    Conversion convert(const QByteArray& target, const ChunkObserver& observer) override;
    std::optional<qint64> ownerPid() override;

private:
    void wake()
    {
        const quint64 one = 1;
        if (m_wakeFd >= 0)
            (void)!::write(m_wakeFd, &one, sizeof one);
    }

    void run(std::promise<Expected<void, QString>>& ready);
    Expected<void, QString> setUp();
    void loop();
    void drainEvents();
    void handleEvent(const xcb_generic_event_t& event);
    /// Reads events until `done` holds, the deadline passes, the connection breaks or the reader stops.
    bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline);
    template <class Reply, class Cookie>
    XcbPtr<Reply> reply(Cookie cookie, Clock::time_point deadline)
    {
        auto wait =
            xcbwaits::waitForReply(m_connection, cookie.sequence, Deadline(deadline), [this] { drainEvents(); });
        return XcbPtr<Reply>(static_cast<Reply*>(wait.reply.release()));
    }
    xcb_atom_t atom(const QByteArray& name, Clock::time_point deadline);
    QByteArray atomName(xcb_atom_t atom, Clock::time_point deadline);

    struct PropertyRead {
        bool exists = false;
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        qint64 totalBytes = 0;
    };
    /// Reads our property in pieces into `out` (at most `room` bytes kept, the rest still counted), then deletes it.
    std::optional<PropertyRead> readProperty(QByteArray& out, qint64 room, const ChunkObserver& observer,
                                             Clock::time_point deadline);

    Options m_options;
    std::unique_ptr<QThread> m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::deque<Job> m_jobs;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    std::array<xcb_atom_t, kPropertyCount> m_properties{};
    int m_nextProperty = 0;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targetsAtom = XCB_NONE;
    xcb_atom_t m_incrAtom = XCB_NONE;
    quint8 m_xfixesEvent = 0;
    bool m_hasRes = false;
    xcb_timestamp_t m_ownerTime = XCB_CURRENT_TIME;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;

    quint64 m_sessionCount = 0;
    // What the conversion under way has been told.
    std::optional<xcb_selection_notify_event_t> m_selectionNotify;
    xcb_atom_t m_awaitedTarget = XCB_NONE;
    quint64 m_newValues = 0;
};

void X11SelectionReader::Worker::run(std::promise<Expected<void, QString>>& ready)
{
    auto set = setUp();
    const bool ok = set.has_value();
    ready.set_value(std::move(set));
    if (ok)
        loop();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

Expected<void, QString> X11SelectionReader::Worker::setUp()
{
    int screenNumber = 0;
    m_connection =
        xcb_connect(m_options.displayName.isEmpty() ? nullptr : m_options.displayName.constData(), &screenNumber);
    if (!m_connection || xcb_connection_has_error(m_connection))
        return Unexpected(QStringLiteral("no connection to the X server"));
    const xcb_screen_t* screen = nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            screen = it.data;
    }
    if (!screen)
        return Unexpected(QStringLiteral("no such screen"));
    const auto deadline = Clock::now() + m_options.setupTimeout;
    // xcb waits for extension data without a bound: ask, and take it only after a round trip brought it in.
    xcb_prefetch_extension_data(m_connection, &xcb_xfixes_id);
    xcb_prefetch_extension_data(m_connection, &xcb_res_id);
    if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection), deadline))
        return Unexpected(QStringLiteral("the X server did not answer"));
    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (!fixes || !fixes->present)
        return Unexpected(QStringLiteral("the X server lacks XFixes"));
    // Selection events need the version to be announced first.
    if (!reply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version(m_connection, 2, 0), deadline))
        return Unexpected(QStringLiteral("the X server did not answer"));
    m_xfixesEvent = fixes->first_event;
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    m_hasRes = res && res->present;

    m_selection = atom(m_options.selection, deadline);
    m_targetsAtom = atom("TARGETS", deadline);
    m_incrAtom = atom("INCR", deadline);
    bool interned = m_selection && m_targetsAtom && m_incrAtom;
    for (int i = 0; i < kPropertyCount; ++i) {
        m_properties[i] = atom("QV_SELECTION_DATA_" + QByteArray::number(i), deadline);
        interned = interned && m_properties[i];
    }
    if (!interned)
        return Unexpected(QStringLiteral("the X server did not answer"));

    m_window = xcb_generate_id(m_connection);
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    xcb_xfixes_select_selection_input(m_connection, m_window, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // A round trip, so that no change after the start goes uncounted.
    if (!reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus(m_connection), deadline))
        return Unexpected(QStringLiteral("the X server did not answer"));
    return {};
}

void X11SelectionReader::Worker::loop()
{
    const int xfd = xcb_get_file_descriptor(m_connection);
    while (!m_stopping) {
        drainEvents();
        for (;;) {
            Job job;
            {
                const std::lock_guard lock(m_mutex);
                if (m_jobs.empty() || m_stopping)
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            drainEvents();
            m_sessionCount = m_changeCount.load();
            job(*this);
        }
        if (m_stopping || xcb_connection_has_error(m_connection))
            break;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
        }
    }
    // Jobs not run go with their captures; whoever waits on them sees them dropped.
    const std::lock_guard lock(m_mutex);
    m_jobs.clear();
}

void X11SelectionReader::Worker::drainEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const XcbPtr<xcb_generic_event_t> owned(event);
        handleEvent(*owned);
    }
}

void X11SelectionReader::Worker::handleEvent(const xcb_generic_event_t& event)
{
    const quint8 type = event.response_type & 0x7F;
    if (type == quint8(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.selection == m_selection) {
            m_ownerTime =
                e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? e.selection_timestamp : XCB_CURRENT_TIME;
            const quint64 count = ++m_changeCount;
            if (m_options.ownerChanged)
                m_options.ownerChanged(count);
        }
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (e.requestor == m_window && e.selection == m_selection && e.target == m_awaitedTarget) {
            m_selectionNotify = e;
            m_newValues = 0;
        }
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == m_window && e.atom == m_property && e.state == XCB_PROPERTY_NEW_VALUE)
            ++m_newValues;
    }
}

bool X11SelectionReader::Worker::waitUntil(const std::function<bool()>& done, Clock::time_point deadline)
{
    const int xfd = xcb_get_file_descriptor(m_connection);
    for (;;) {
        xcb_flush(m_connection);
        drainEvents();
        if (done())
            return true;
        if (m_stopping || xcb_connection_has_error(m_connection))
            return false;
        const int left = Deadline(deadline).remainingMilliseconds();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, left);
    }
}

xcb_atom_t X11SelectionReader::Worker::atom(const QByteArray& name, Clock::time_point deadline)
{
    if (const auto it = m_atoms.constFind(name); it != m_atoms.constEnd())
        return *it;
    const auto cookie =
        xcb_intern_atom(m_connection, 0, quint16(std::min<qsizetype>(name.size(), 0xFFFF)), name.constData());
    const auto answer = reply<xcb_intern_atom_reply_t>(cookie, deadline);
    if (!answer)
        return XCB_NONE;
    m_atoms.insert(name, answer->atom);
    m_names.insert(answer->atom, name);
    return answer->atom;
}

QByteArray X11SelectionReader::Worker::atomName(xcb_atom_t atom, Clock::time_point deadline)
{
    if (const auto it = m_names.constFind(atom); it != m_names.constEnd())
        return *it;
    const auto answer = reply<xcb_get_atom_name_reply_t>(xcb_get_atom_name(m_connection, atom), deadline);
    if (!answer)
        return {};
    const QByteArray name(xcb_get_atom_name_name(answer.get()), xcb_get_atom_name_name_length(answer.get()));
    m_names.insert(atom, name);
    m_atoms.insert(name, atom);
    return name;
}

std::optional<X11SelectionReader::Worker::PropertyRead>
X11SelectionReader::Worker::readProperty(QByteArray& out, qint64 room, const ChunkObserver& observer,
                                         Clock::time_point deadline)
{
    PropertyRead read;
    quint32 offset = 0;
    for (;;) {
        const auto cookie =
            xcb_get_property(m_connection, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceUnits);
        const auto answer = reply<xcb_get_property_reply_t>(cookie, deadline);
        if (!answer)
            return std::nullopt;
        if (answer->type == XCB_NONE)
            return read;  // no such property
        read.exists = true;
        read.type = answer->type;
        read.format = answer->format;
        const int length = xcb_get_property_value_length(answer.get());
        const qint64 keep = std::clamp<qint64>(room - qint64(out.size()), 0, length);
        const char* value = static_cast<const char*>(xcb_get_property_value(answer.get()));
        if (keep > 0) {
            if (observer)
                observer(QByteArrayView(value, keep));
            // Grown by hand: the array's own doubling would reserve up to twice the cap for a transfer near it.
            if (out.capacity() < out.size() + keep)
                out.reserve(qsizetype(std::min<qint64>(room, std::max<qint64>(out.size() + keep, 2 * out.capacity()))));
            out.append(value, keep);
        }
        read.totalBytes += length;
        m_received += length;
        // Past the room there is nothing more to keep: the rest stays unread.
        if (answer->bytes_after == 0 || read.totalBytes > room)
            break;
        // Offsets count 32-bit units whatever the format; a property that stops on an odd boundary ends here.
        if (length % 4 != 0 || length == 0)
            break;
        offset += quint32(length / 4);
    }
    xcb_delete_property(m_connection, m_window, m_property);
    return read;
}

QByteArrayList X11SelectionReader::Worker::targets()
{
    const Conversion c = convert("TARGETS", {});
    QByteArrayList names;
    if (c.status != Status::read || c.format != 32)
        return names;
    const auto deadline = Clock::now() + XcbConnection::replyTimeout;
    const qsizetype count = c.data.size() / 4;
    // Ask for every unknown name at once; one deadline bounds the batch.
    QList<std::pair<xcb_atom_t, unsigned int>> asked;
    QList<xcb_atom_t> atoms;
    for (qsizetype i = 0; i < count && i < 4096; ++i) {
        xcb_atom_t a = 0;
        std::memcpy(&a, c.data.constData() + i * 4, 4);
        atoms.append(a);
        if (a != XCB_NONE && !m_names.contains(a))
            asked.append({a, xcb_get_atom_name(m_connection, a).sequence});
    }
    for (const auto& [a, sequence] : asked) {
        xcb_get_atom_name_cookie_t cookie{sequence};
        if (const auto answer = reply<xcb_get_atom_name_reply_t>(cookie, deadline)) {
            const QByteArray name(xcb_get_atom_name_name(answer.get()), xcb_get_atom_name_name_length(answer.get()));
            m_names.insert(a, name);
            m_atoms.insert(name, a);
        }
    }
    for (const xcb_atom_t a : atoms) {
        const QByteArray name = m_names.value(a);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

X11SelectionReader::Conversion X11SelectionReader::Worker::convert(const QByteArray& target,
                                                                   const ChunkObserver& observer)
{
    Conversion result;
    if (changed()) {
        result.status = Status::abandoned;
        return result;
    }
    const auto start = Clock::now();
    const auto overall = start + std::chrono::milliseconds(m_overall.load());
    const auto inactivity = std::chrono::milliseconds(m_inactivity.load());
    const qint64 cap = m_byteCap.load();
    const auto until = [&](Clock::time_point from) { return std::min(overall, from + inactivity); };
    const auto ended = [&](Status timeout) {
        result.status = changed() ? Status::abandoned : timeout;
        result.data.clear();
        return result;
    };

    const xcb_atom_t targetAtom = atom(target, until(start));
    if (!targetAtom)
        return ended(Status::timedOut);
    m_property = m_properties[m_nextProperty];
    m_nextProperty = (m_nextProperty + 1) % kPropertyCount;
    xcb_delete_property(m_connection, m_window, m_property);
    m_selectionNotify.reset();
    m_awaitedTarget = targetAtom;
    xcb_convert_selection(m_connection, m_window, m_selection, targetAtom, m_property, m_ownerTime);
    if (!waitUntil([&] { return m_selectionNotify.has_value() || changed(); }, until(start)))
        return ended(Status::timedOut);
    if (changed())
        return ended(Status::abandoned);
    if (m_selectionNotify->property == XCB_NONE) {
        result.status = Status::refused;
        return result;
    }

    // Whether this is an INCR notice is known only after the read: the observer sees the bytes afterwards.
    const auto first = readProperty(result.data, cap, {}, until(Clock::now()));
    if (!first)
        return ended(Status::timedOut);
    result.receivedBytes = first->totalBytes;
    result.format = first->format;
    if (first->type != m_incrAtom) {
        if (!first->exists) {
            result.status = Status::refused;
            return result;
        }
        result.type = atomName(first->type, until(Clock::now()));
        if (observer && !result.data.isEmpty())
            observer(result.data);
        if (first->totalBytes > cap) {
            result.status = Status::tooLarge;
            result.data.clear();
            return result;
        }
        result.status = Status::read;
        return result;
    }

    // INCR: the property's deletion above asked for the first chunk; each new value is one chunk, an empty one ends.
    result.data.clear();
    result.receivedBytes = 0;
    quint64 consumed = 0;
    xcb_atom_t type = XCB_NONE;
    auto lastProgress = Clock::now();
    for (;;) {
        if (!waitUntil([&] { return m_newValues > consumed || changed(); }, until(lastProgress)))
            return ended(Status::timedOut);
        if (changed())
            return ended(Status::abandoned);
        ++consumed;
        const qint64 before = result.receivedBytes;
        const auto chunk = readProperty(result.data, cap, observer, until(Clock::now()));
        if (!chunk)
            return ended(Status::timedOut);
        if (!chunk->exists)
            continue;  // a notice without a value: nothing to take
        result.receivedBytes = before + chunk->totalBytes;
        type = chunk->type;
        result.format = chunk->format;
        if (chunk->totalBytes == 0)
            break;
        if (result.receivedBytes > cap) {
            // Stop taking chunks: the owner's transfer runs into its own time-out.
            result.status = Status::tooLarge;
            result.data.clear();
            return result;
        }
        lastProgress = Clock::now();
    }
    result.type = atomName(type, until(Clock::now()));
    result.status = Status::read;
    return result;
}

std::optional<qint64> X11SelectionReader::Worker::ownerPid()
{
    const auto deadline = Clock::now() + XcbConnection::replyTimeout;
    const auto owner =
        reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(m_connection, m_selection), deadline);
    if (!owner || owner->owner == XCB_NONE || !m_hasRes)
        return std::nullopt;
    xcb_res_client_id_spec_t spec{owner->owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto ids =
        reply<xcb_res_query_client_ids_reply_t>(xcb_res_query_client_ids(m_connection, 1, &spec), deadline);
    if (!ids)
        return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0
            || xcb_res_client_id_value_value_length(it.data) < 1)
            continue;
        const quint32 pid = *xcb_res_client_id_value_value(it.data);
        if (pid > 0)
            return qint64(pid);
    }
    return std::nullopt;
}

Expected<std::unique_ptr<X11SelectionReader>, QString> X11SelectionReader::start(Options options)
{
    auto worker = std::make_unique<Worker>(std::move(options));
    if (auto started = worker->start(); !started)
        return Unexpected(started.error());
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(worker)));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<Worker> worker) : m_worker(std::move(worker)) {}

X11SelectionReader::~X11SelectionReader() = default;

quint64 X11SelectionReader::changeCount() const
{
    return m_worker->m_changeCount.load();
}

qint64 X11SelectionReader::receivedBytes() const
{
    return m_worker->m_received.load();
}

void X11SelectionReader::setByteCap(qint64 bytes)
{
    m_worker->m_byteCap = std::max<qint64>(bytes, 0);
}

qint64 X11SelectionReader::byteCap() const
{
    return m_worker->m_byteCap.load();
}

void X11SelectionReader::setTimeouts(std::chrono::milliseconds inactivity, std::chrono::milliseconds overall)
{
    m_worker->m_inactivity = std::max<qint64>(inactivity.count(), 1);
    m_worker->m_overall = std::max<qint64>(overall.count(), 1);
}

void X11SelectionReader::post(Job job)
{
    m_worker->post(std::move(job));
}

}  // namespace qv::platform
