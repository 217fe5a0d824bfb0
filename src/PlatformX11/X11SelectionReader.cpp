#include "PlatformX11/X11SelectionReader.h"

#include "PlatformX11/X11SelectionClient.h"
#include "PlatformX11/X11SelectionWorker.h"

namespace qv::platform {

void X11SelectionReader::Worker::run(std::promise<Expected<void, QString>>& ready, Clock::time_point deadline)
{
    auto set = setUp(deadline);
    const bool ok = set.has_value();
    ready.set_value(std::move(set));
    if (ok)
        loop();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

Expected<void, QString> X11SelectionReader::Worker::setUp(Clock::time_point deadline)
{
    auto client = X11SelectionClient::connect(m_options.displayName, deadline);
    if (!client)
        return Unexpected(client.error());
    m_connection = client->connection;
    m_ownerEvents = client->fixesFirstEvent.has_value();
    m_xfixesEvent = client->fixesFirstEvent.value_or(0);
    m_hasRes = client->hasRes;

    m_selection = atom(m_options.selection, deadline);
    m_targetsAtom = atom("TARGETS", deadline);
    m_incrAtom = atom("INCR", deadline);
    bool interned = m_selection && m_targetsAtom && m_incrAtom;
    if (!m_hasRes) {
        m_claimAtoms = {atom("_NET_WM_PID", deadline), atom("WM_CLIENT_LEADER", deadline)};
        interned = interned && m_claimAtoms.pid && m_claimAtoms.leader;
    }
    if (!m_ownerEvents) {
        m_timestampAtom = atom("TIMESTAMP", deadline);
        interned = interned && m_timestampAtom;
    }
    for (int i = 0; i < propertyCount; ++i) {
        m_properties[i] = atom("QV_SELECTION_DATA_" + QByteArray::number(i), deadline);
        interned = interned && m_properties[i];
    }
    if (!interned)
        return Unexpected(QStringLiteral("the X server did not answer"));

    m_window = xcb_generate_id(m_connection);
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, client->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    if (!m_ownerEvents) {
        // The owner of the start is no change; its TIMESTAMP is asked for at the first look.
        const auto owner =
            reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(m_connection, m_selection), deadline);
        if (!owner)
            return Unexpected(QStringLiteral("the X server did not answer"));
        m_polledOwner = owner->owner;
        m_nextOwnerPoll = Clock::now();
        m_changeJobCount = m_changeCount.load();
        return {};
    }
    xcb_xfixes_select_selection_input(m_connection, m_window, m_selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                          | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // A round trip, so that no change after the start goes uncounted; the owner of the start is known by its window
    // like every later one.
    const auto owner =
        reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(m_connection, m_selection), deadline);
    if (!owner)
        return Unexpected(QStringLiteral("the X server did not answer"));
    m_eventOwner = owner->owner;
    m_changeJobCount = m_changeCount.load();
    return {};
}

void X11SelectionReader::Worker::loop()
{
    const int xfd = xcb_get_file_descriptor(m_connection);
    while (!m_stopping) {
        drainEvents();
        for (;;) {
            drainEvents();
            if (m_stopping)
                break;
            // A new owner is read before anything waiting: it may hold the selection for milliseconds only.
            if (m_options.changed && m_changeCount.load() != m_changeJobCount) {
                beginSession();
                m_changeJobCount = m_sessionCount;
                m_options.changed(*this);
                continue;
            }
            Job job;
            {
                const std::lock_guard lock(m_mutex);
                if (m_jobs.empty() || m_stopping)
                    break;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            drainEvents();
            beginSession();
            job(*this);
        }
        if (m_stopping || xcb_connection_has_error(m_connection))
            break;
        int wait = -1;
        if (!m_ownerEvents) {
            const auto now = Clock::now();
            if (now >= m_nextOwnerPoll) {
                pollOwner();
                m_nextOwnerPoll = Clock::now() + std::max(m_options.ownerPollInterval, std::chrono::milliseconds(10));
                continue;  // jobs posted meanwhile run first
            }
            wait = int(std::chrono::ceil<std::chrono::milliseconds>(m_nextOwnerPoll - now).count());
        }
        // Events a job's last reply brought in sit in xcb's queue, where they would not wake the poll.
        drainEvents();
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, wait);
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
    if (m_ownerEvents && type == quint8(m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY)) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.selection == m_selection) {
            const bool set = e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
            m_ownerTime = set ? e.selection_timestamp : XCB_CURRENT_TIME;
            m_eventOwner = set ? e.owner : XCB_NONE;
            if (!m_sessionChangeSequence)
                m_sessionChangeSequence = event.full_sequence;
            countChange();
        }
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (e.requestor == m_window && e.selection == m_selection && e.target == m_awaitedTarget) {
            m_selectionNotify = e;
            m_newValues = 0;
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (e.window == m_watchedOwner && m_watchedOwner != XCB_NONE)
            m_watchedOwnerGone = true;
    } else if (type == 0) {
        // The watched window was gone before the watch began.
        if (m_watchRequest && event.full_sequence == *m_watchRequest)
            m_watchedOwnerGone = true;
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window != m_window || e.state != XCB_PROPERTY_NEW_VALUE)
            return;
        const auto drain = std::ranges::find(m_drains, e.atom, &Drain::property);
        if (drain != m_drains.end()) {
            drain->lastChunk = Clock::now();
            xcb_delete_property(m_connection, m_window, e.atom);
            xcb_flush(m_connection);
        } else if (e.atom == m_property) {
            ++m_newValues;
        }
    }
}

void X11SelectionReader::Worker::beginSession(bool askPid)
{
    if (m_pidRequest) {
        xcb_discard_reply(m_connection, *m_pidRequest);
        m_pidRequest.reset();
    }
    m_sessionCount = m_changeCount.load();
    m_sessionOwner = m_ownerEvents ? m_eventOwner : m_polledOwner;
    m_sessionPid.reset();
    m_claimPid = askPid && !m_hasRes && m_sessionOwner != XCB_NONE;
    m_overtaken = false;
    m_sessionChangeSequence.reset();
    if (m_watchedOwner != XCB_NONE && !m_watchedOwnerGone) {
        const quint32 none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection, m_watchedOwner, XCB_CW_EVENT_MASK, &none);
    }
    m_watchedOwner = XCB_NONE;
    m_watchRequest.reset();
    m_watchedOwnerGone = false;
    // The owner's client is asked for at once, so that the answer comes while the owner is asked for its targets.
    if (askPid && m_hasRes && m_sessionOwner != XCB_NONE) {
        xcb_res_client_id_spec_t spec{m_sessionOwner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        m_pidRequest = xcb_res_query_client_ids(m_connection, 1, &spec).sequence;
        xcb_flush(m_connection);
    }
}

void X11SelectionReader::Worker::countChange()
{
    const quint64 count = ++m_changeCount;
    if (m_options.ownerChanged)
        m_options.ownerChanged(count);
}

void X11SelectionReader::Worker::pollOwner()
{
    const auto owner =
        reply<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(m_connection, m_selection), answerDeadline());
    if (!owner)
        return;  // asked again at the next look
    if (owner->owner != m_polledOwner) {
        m_polledOwner = owner->owner;
        m_polledStamp.reset();
        m_ownerGivesStamp = true;
        countChange();
        // The new owner's time at once: a later copy in the same window is known by it alone.
        if (m_polledOwner != XCB_NONE)
            m_polledStamp = ownerStamp();
        return;
    }
    if (m_polledOwner == XCB_NONE)
        return;
    const auto stamp = ownerStamp();
    if (!stamp)
        return;
    if (m_polledStamp && *stamp != *m_polledStamp)
        countChange();
    m_polledStamp = stamp;
}

std::optional<quint32> X11SelectionReader::Worker::ownerStamp()
{
    if (!m_ownerGivesStamp)
        return std::nullopt;
    // Between jobs: the conversion counts as a session of its own.
    beginSession(false);
    const Conversion c = run("TIMESTAMP", {}, true);
    if (c.status == Status::read && c.format == 32 && c.data.size() >= 4) {
        quint32 stamp = 0;
        std::memcpy(&stamp, c.data.constData(), sizeof stamp);
        return stamp;
    }
    // Refused, silent or malformed: this owner is known by its window alone, and a silent one holds up no later look.
    m_ownerGivesStamp = false;
    return std::nullopt;
}

bool X11SelectionReader::Worker::mayStillAnswer()
{
    if (m_sessionOwner == XCB_NONE || m_stopping)
        return false;
    if (m_watchedOwner != m_sessionOwner) {
        m_watchedOwner = m_sessionOwner;
        m_watchedOwnerGone = false;
        const quint32 events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        m_watchRequest =
            xcb_change_window_attributes(m_connection, m_sessionOwner, XCB_CW_EVENT_MASK, &events).sequence;
    }
    return !m_watchedOwnerGone;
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
        // `done` may have asked the server something: sent now, and a flush reads what came meanwhile into xcb's
        // queue, where it would not wake the poll.
        xcb_flush(m_connection);
        if (xcb_generic_event_t* queued = xcb_poll_for_queued_event(m_connection)) {
            const XcbPtr<xcb_generic_event_t> owned(queued);
            handleEvent(*owned);
            continue;
        }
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

bool X11SelectionReader::hasOwnerEvents() const
{
    return m_worker->m_ownerEvents.load();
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
