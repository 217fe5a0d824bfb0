#include "ClipboardX11/OwnerChangeReader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "ClipboardX11/OwnerChangeReaderWorker.h"
#include "PlatformX11/X11SelectionClient.h"

namespace qv::clipboard {

namespace {

// Whether request sequence `a` came before `b`, across wraps.
bool sentBefore(unsigned int a, unsigned int b)
{
    return int(a - b) < 0;
}

}  // namespace

void OwnerChangeReader::Worker::stop()
{
    if (m_thread) {
        m_stopping = true;
        wake();
        m_thread->wait();
    }
    const std::lock_guard lock(m_syncMutex);
    m_synced.notify_all();
}

OwnerChangeReader::Worker::~Worker()
{
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_connection)
        xcb_disconnect(m_connection);
}

// False when the server announces no owner changes.
Expected<bool, QString> OwnerChangeReader::Worker::start()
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

bool OwnerChangeReader::Worker::catchUp(std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_syncMutex);
    const quint64 wanted = ++m_syncWanted;
    wake();
    return m_synced.wait_for(lock, bound, [&] { return m_syncDone >= wanted || m_stopping; }) && m_syncDone >= wanted;
}

void OwnerChangeReader::Worker::wake()
{
    const quint64 one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

xcb_atom_t OwnerChangeReader::Worker::intern(const char* name, Clock::time_point deadline)
{
    const auto answer =
        reply<xcb_intern_atom_reply_t>(xcb_intern_atom(m_connection, 0, quint16(std::strlen(name)), name), deadline);
    if (!answer)
        return XCB_NONE;
    m_names.insert(answer->atom, QByteArray(name));
    return answer->atom;
}

Expected<bool, QString> OwnerChangeReader::Worker::setUp(Clock::time_point deadline)
{
    auto client = platform::X11SelectionClient::connect(m_options.displayName, deadline);
    if (!client)
        return Unexpected(client.error());
    m_connection = client->connection;
    if (!client->fixesFirstEvent)
        return false;
    m_fixesEvent = *client->fixesFirstEvent;
    m_hasRes = client->hasRes;
    m_clientMask = ~xcb_get_setup(m_connection)->resource_id_mask;
    m_selection = intern("CLIPBOARD", deadline);
    m_targets = intern("TARGETS", deadline);
    m_incr = intern("INCR", deadline);
    m_utf8 = intern("UTF8_STRING", deadline);
    m_targetsProperty = intern("QV_OWNER_TARGETS", deadline);
    m_textProperty = intern("QV_OWNER_TEXT", deadline);
    if (!m_hasRes)
        m_claimAtoms = {intern("_NET_WM_PID", deadline), intern("WM_CLIENT_LEADER", deadline)};
    if (!m_selection || !m_targets || !m_incr || !m_utf8 || !m_targetsProperty || !m_textProperty
        || (!m_hasRes && (!m_claimAtoms.pid || !m_claimAtoms.leader)))
        return Unexpected(QStringLiteral("the X server did not answer"));
    // A text sent by INCR comes as changes of the window's property.
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (Slot& slot : m_slots) {
        slot.window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, slot.window, client->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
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

void OwnerChangeReader::Worker::loop()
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
            wait = int(std::clamp<qint64>(std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(), 0,
                                          60'000));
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
void OwnerChangeReader::Worker::sync()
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

void OwnerChangeReader::Worker::drainEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const XcbPtr<xcb_generic_event_t> owned(event);
        handleEvent(*owned);
    }
}

template <class Which>
void OwnerChangeReader::Worker::ownerGone(Which which)
{
    for (auto& [count, r] : m_reads) {
        // Questions passed on to a later change's owner wait for that owner.
        const Read* asked = &r;
        if (r.credits && r.targets.heldBy) {
            const auto later = m_reads.find(*r.targets.heldBy);
            asked = later == m_reads.end() ? nullptr : &later->second;
        }
        if (asked && !which(*asked))
            continue;
        for (Conversion* c : {&r.targets, &r.text}) {
            if (c->pending())
                c->lost = true;
        }
        // Nobody sends the rest of a text coming by INCR.
        if (r.increments)
            r.text.lost = true;
    }
}

// Records what came and asks a new owner at once; never waits, since it also runs inside the waits.
void OwnerChangeReader::Worker::handleEvent(const xcb_generic_event_t& event)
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
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.state != XCB_PROPERTY_NEW_VALUE)
            return;
        for (auto& [count, r] : m_reads) {
            if (r.increments && r.slot >= 0 && m_slots[size_t(r.slot)].window == e.window && e.atom == r.text.property)
                r.increments->chunkWaiting = true;
        }
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        ownerGone([&](const Read& r) { return r.owner == e.window; });
    } else if (type == 0) {
        // The owner's window was gone before it could be watched.
        ownerGone([&](const Read& r) { return r.watchRequest == event.full_sequence; });
    }
}

void OwnerChangeReader::Worker::changed(const xcb_xfixes_selection_notify_event_t& e, unsigned int sequence)
{
    const quint64 count = m_count.load() + 1;
    m_count.store(count);
    for (auto& [c, r] : m_reads) {
        // The server passed a conversion on after the change: it went to this change's owner, or, passed on after
        // a later change too, to a later one's.
        for (Conversion* conversion : {&r.targets, &r.text}) {
            if (conversion->pending() && sentBefore(sequence, conversion->sequence))
                conversion->heldBy = count;
        }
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
