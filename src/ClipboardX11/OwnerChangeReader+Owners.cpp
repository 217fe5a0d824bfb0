#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ClipboardX11/OwnerChangeReaderWorker.h"
#include "PlatformX11/X11ClientPid.h"

namespace qv::clipboard {

namespace {

using platform::XcbPtr;

// A window whose conversion may still be answered rests until it was, at most this long (an owner that ended never
// answers); one whose owner waits to begin an INCR transfer into it rests past the owners' own time-outs. So no
// stray answer lands in a later conversion's property.
constexpr auto drainTime = std::chrono::seconds(10);
constexpr auto incrRestTime = std::chrono::seconds(30);
// The longest a text past the room is carried to its end, however steadily its owner sends.
constexpr auto maxDiscardTime = std::chrono::seconds(60);
// The most target atoms taken from an owner.
constexpr quint32 maxTargets = 4096;

}  // namespace

void OwnerChangeReader::Worker::ask(const xcb_xfixes_selection_notify_event_t& e, quint64 count)
{
    if (e.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER || e.owner == XCB_NONE) {
        answer(Answer{count, true, false, true, {}, std::nullopt, std::nullopt});
        return;
    }
    const int slot = freeSlot();
    // Questions passed on to a later owner take a window, not a place among the owners asked.
    const auto asking = std::ranges::count_if(m_reads, [](const auto& e) { return !e.second.credits; });
    if (slot < 0 || asking >= maxInFlight) {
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

int OwnerChangeReader::Worker::freeSlot() const
{
    const auto now = Clock::now();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].free(now))
            return int(i);
    }
    return -1;
}

void OwnerChangeReader::Worker::convert(const Read& r, Conversion& c)
{
    const xcb_window_t window = m_slots[size_t(r.slot)].window;
    xcb_delete_property(m_connection, window, c.property);
    c.asked = true;
    c.sequence = xcb_convert_selection(m_connection, window, m_selection, c.target, c.property, r.time).sequence;
}

// Whether the read has something to go on with now.
bool OwnerChangeReader::Worker::due(const Read& r)
{
    if (r.increments)
        return r.increments->chunkWaiting || r.text.lost;
    if (r.credits)
        return (r.targets.answer && r.text.answer) || r.targets.lost || r.text.lost;
    const Conversion& c = r.wantsText ? r.text : r.targets;
    return c.answer || c.lost;
}

// Answers that came, conversions nobody can answer any more, and silent owners, oldest change first. Each read
// is looked up again by its change: the waits below handle events, which may add reads.
void OwnerChangeReader::Worker::progress()
{
    std::vector<quint64> counts;
    for (const auto& [count, r] : m_reads)
        counts.push_back(count);
    for (const quint64 count : counts) {
        auto it = m_reads.find(count);
        if (it == m_reads.end())
            continue;
        Read& r = it->second;
        if (r.pidRequest && !r.text.asked)
            ownerNamed(r);
        Conversion& c = r.wantsText ? r.text : r.targets;
        if (r.credits) {
            if (r.targets.lost || r.text.lost || Clock::now() >= r.deadline)
                release(count);
            else if (r.targets.answer && r.text.answer)
                creditCame(count);
        } else if (c.lost && !r.targets.answer && !r.text.answer && creditable(r)) {
            // This change is gone unread; the answers on their way are a later copy's.
            answer(Answer{count, false, true});
            r.credits = true;
            r.targets.lost = false;
            r.text.lost = false;
            r.deadline = Clock::now() + m_options.inactivityTimeout;
        } else if (c.lost) {
            finish(count, Answer{count, false, true});
        } else if (r.increments) {
            if (r.increments->chunkWaiting) {
                chunkCame(count);
            } else if (Clock::now() >= r.deadline) {
                // A chunk may still come: the window rests as after a transfer left waiting.
                r.text.lost = true;
                finish(count, Answer{count});
            }
        } else if (c.answer && !r.wantsText) {
            targetsCame(count);
        } else if (c.answer) {
            textCame(count);
        } else if (Clock::now() >= r.deadline) {
            finish(count, Answer{count});
        }
    }
}

// The property an owner answered into, read whole up to `units` and deleted; none when it refused, or the
// server did not answer. One that begins an INCR transfer is left as it is, for the caller to begin it or not.
XcbPtr<xcb_get_property_reply_t> OwnerChangeReader::Worker::take(quint64 count, Conversion& c, quint32 units)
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

void OwnerChangeReader::Worker::targetsCame(quint64 count)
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
    (void)ownerPidOf(count);
    Read& r = m_reads.at(count);
    r.names = std::move(names);
    const Need need = m_options.need ? m_options.need(r.names, r.pid) : Need::more;
    const xcb_window_t client = clientOf(r.owner);
    if (need == Need::text) {
        if (m_plainClients.size() >= 64)
            m_plainClients.clear();
        m_plainClients.insert(client);
    } else {
        m_plainClients.remove(client);
    }
    if (!r.program.isEmpty())
        remember(m_plainPrograms, r.program, need == Need::text);
    if (need == Need::nothing) {
        finish(count, Answer{count, true, false, false, r.names, r.pid, std::nullopt});
    } else if (need == Need::more) {
        // The caller reads the rest with these targets, not asking for them again.
        finish(count, Answer{count, false, false, false, r.names, r.pid, std::nullopt});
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

// The owner's process, once the server named it (or, without X-Resource, its client claimed it).
std::optional<qint64> OwnerChangeReader::Worker::ownerPidOf(quint64 count)
{
    if (const auto request = m_reads.at(count).pidRequest) {
        m_reads.at(count).pidRequest.reset();
        const auto pid = ownerPid(
            reply<xcb_res_query_client_ids_reply_t>(xcb_res_query_client_ids_cookie_t{*request}, serverDeadline()));
        // The waits handled events, which may have added reads: looked up again.
        keepPid(m_reads.at(count), pid);
    } else if (!m_hasRes) {
        const auto claimed = platform::claimedLocalPid(
            m_connection, m_reads.at(count).owner, m_claimAtoms, [this](xcb_get_property_cookie_t cookie) {
                return reply<xcb_get_property_reply_t>(cookie, serverDeadline());
            });
        keepPid(m_reads.at(count), claimed ? std::optional<qint64>(*claimed) : std::nullopt);
    }
    return m_reads.at(count).pid;
}

// Both questions, asked together in one trip, went to the owner of one later change that is still being read, a
// window of the same client (so of the same process). An owner keeping to the convention refuses a question older
// than its copy; one that answers it gives the copy it holds, that later change's.
bool OwnerChangeReader::Worker::creditable(const Read& r) const
{
    if (!r.targets.asked || !r.text.asked || r.increments || !r.targets.heldBy || r.text.heldBy != r.targets.heldBy)
        return false;
    const auto later = m_reads.find(*r.targets.heldBy);
    return later != m_reads.end() && !later->second.credits && clientOf(later->second.owner) == clientOf(r.owner);
}

// The later copy's targets and text, answered to this change's questions: that change's answer when they make a
// whole one (a plain text in one property) and it has none yet.
void OwnerChangeReader::Worker::creditCame(quint64 count)
{
    // Passed on again after a later change, the answers may belong to another one: looked at anew.
    const auto to = m_reads.at(count).targets.heldBy;
    if (!creditable(m_reads.at(count))) {
        release(count);
        return;
    }
    const auto targets = take(count, m_reads.at(count).targets, maxTargets);
    QByteArrayList names;
    if (!targets || targets->type == m_incr || targets->bytes_after > 0 || targets->format != 32) {
        release(count);
        return;
    }
    {
        const int length = xcb_get_property_value_length(targets.get());
        QList<xcb_atom_t> atoms(length / 4);
        std::memcpy(atoms.data(), xcb_get_property_value(targets.get()), size_t(atoms.size()) * 4);
        if (!namesOf(atoms, names)) {
            release(count);
            return;
        }
    }
    const std::optional<qint64> pid = ownerPidOf(count);
    if (!m_options.need || m_options.need(names, pid) != Need::text) {
        release(count);
        return;
    }
    const auto units = quint32(std::clamp<qint64>(m_options.textBytes, 0, qint64(1) << 28) / 4 + 1);
    const auto text = take(count, m_reads.at(count).text, units);
    if (!text || text->type == m_incr || text->bytes_after > 0) {
        release(count);
        return;
    }
    QByteArray bytes(static_cast<const char*>(xcb_get_property_value(text.get())),
                     xcb_get_property_value_length(text.get()));
    release(count);
    // The waits handled events: the later change may have had its own answer meanwhile.
    finish(*to, Answer{*to, true, false, false, std::move(names), pid, std::move(bytes)});
}

void OwnerChangeReader::Worker::textCame(quint64 count)
{
    const auto units = quint32(std::clamp<qint64>(m_options.textBytes, 0, qint64(1) << 28) / 4 + 1);
    const auto got = take(count, m_reads.at(count).text, units);
    if (got && got->type == m_incr) {
        // Taken on here: an owner serving one transfer at a time (xclip) would otherwise wait for it forever and
        // answer nobody else, neither the whole read nor a paste in another program. One announcing more than
        // the room is carried to its end unread, then left to the caller's own read.
        Read& r = m_reads.at(count);
        const qint64 room = incrementsRoom();
        r.text.lost = false;
        r.increments.emplace();
        r.increments->room = room;
        r.increments->until = Clock::now() + maxDiscardTime;
        r.increments->discarding = got->format == 32 && xcb_get_property_value_length(got.get()) >= 4
                                   && qint64(*static_cast<const quint32*>(xcb_get_property_value(got.get()))) > room;
        r.deadline = Clock::now() + m_options.inactivityTimeout;
        // Deleting the property asks for the first chunk.
        xcb_delete_property(m_connection, m_slots[size_t(r.slot)].window, r.text.property);
        xcb_flush(m_connection);
        return;
    }
    if (!got || got->bytes_after > 0) {
        finish(count, Answer{count});
        return;
    }
    const Read& r = m_reads.at(count);
    QByteArray text(static_cast<const char*>(xcb_get_property_value(got.get())),
                    xcb_get_property_value_length(got.get()));
    finish(count, Answer{count, true, false, false, r.names, r.pid, std::move(text)});
}

// The chunk an INCR owner wrote, taken and deleted, which asks for the next; an empty one ends the text. Past the
// room the rest is only deleted, to the end, and the change is left to the caller's own read.
void OwnerChangeReader::Worker::chunkCame(quint64 count)
{
    Read& r = m_reads.at(count);
    r.increments->chunkWaiting = false;
    const xcb_window_t window = m_slots[size_t(r.slot)].window;
    const qint64 room = r.increments->discarding ? 0 : r.increments->room - r.increments->bytes.size();
    // Discarding, only the size is asked for.
    const quint32 units = r.increments->discarding ? 0 : quint32(std::clamp<qint64>(room, 0, qint64(1) << 28) / 4 + 1);
    const auto got = reply<xcb_get_property_reply_t>(
        xcb_get_property(m_connection, 0, window, r.text.property, XCB_GET_PROPERTY_TYPE_ANY, 0, units),
        serverDeadline());
    // The waits handled events, which may have ended or added reads: looked up again.
    const auto it = m_reads.find(count);
    if (it == m_reads.end())
        return;
    Read& read = it->second;
    if (!got) {
        read.text.lost = true;
        finish(count, Answer{count});
        return;
    }
    if (got->type == XCB_NONE)
        return;  // nothing there: a later value tells
    const int length = xcb_get_property_value_length(got.get());
    m_received += length;
    auto& increments = *read.increments;
    const bool ended = length == 0 && got->bytes_after == 0;
    if (!increments.discarding && (got->bytes_after > 0 || length > room)) {
        increments.discarding = true;
        increments.bytes = QByteArray();
    }
    if (increments.discarding && !ended && Clock::now() >= increments.until) {
        // Left as it is, the window resting: an owner sending without end.
        read.text.lost = true;
        finish(count, Answer{count, false, false, false, read.names, read.pid, std::nullopt, true});
        return;
    }
    xcb_delete_property(m_connection, window, read.text.property);
    xcb_flush(m_connection);
    read.deadline = Clock::now() + m_options.inactivityTimeout;
    if (ended) {
        // Nothing more comes into the window.
        read.text.asked = false;
        if (increments.discarding)
            finish(count, Answer{count, false, false, false, read.names, read.pid, std::nullopt, true});
        else
            finish(count, Answer{count, true, false, false, read.names, read.pid, std::move(increments.bytes)});
        return;
    }
    if (!increments.discarding)
        increments.bytes.append(static_cast<const char*>(xcb_get_property_value(got.get())), length);
}

qint64 OwnerChangeReader::Worker::incrementsRoom() const
{
    return std::max<qint64>(m_options.textRoom ? m_options.textRoom() : m_options.textBytes, 0);
}

// The names of `atoms`, unknown ones asked for at once under one deadline.
bool OwnerChangeReader::Worker::namesOf(const QList<xcb_atom_t>& atoms, QByteArrayList& out)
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
        m_names.insert(a,
                       QByteArray(xcb_get_atom_name_name(answer.get()), xcb_get_atom_name_name_length(answer.get())));
    }
    for (const xcb_atom_t a : atoms) {
        const QByteArray name = m_names.value(a);
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    }
    return true;
}

void OwnerChangeReader::Worker::ownerNamed(Read& r)
{
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(m_connection, *r.pidRequest, &answer, &error))
        return;
    r.pidRequest.reset();
    std::free(error);
    keepPid(r,
            ownerPid(XcbPtr<xcb_res_query_client_ids_reply_t>(static_cast<xcb_res_query_client_ids_reply_t*>(answer))));
    // The server names a process in one round trip, an owner answers when it is given the processor: a program
    // that copied a plain text last (xclip, a new client each copy) is asked for the text before its targets came.
    // Asked after the next change, the text would reach a later owner.
    if (!r.text.asked && !r.nextChange && !r.program.isEmpty() && m_plainPrograms.contains(r.program)) {
        convert(r, r.text);
        xcb_flush(m_connection);
    }
}

void OwnerChangeReader::Worker::keepPid(Read& r, std::optional<qint64> pid)
{
    r.pid = pid;
    if (pid)
        r.program = programOf(*pid);
}

QByteArray OwnerChangeReader::Worker::programOf(qint64 pid)
{
    char target[PATH_MAX];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 && size_t(n) < sizeof target ? QByteArray(target, qsizetype(n)) : QByteArray();
}

void OwnerChangeReader::Worker::remember(QSet<QByteArray>& set, const QByteArray& key, bool plain)
{
    if (!plain) {
        set.remove(key);
        return;
    }
    if (set.size() >= 64)
        set.clear();
    set.insert(key);
}

std::optional<qint64> OwnerChangeReader::Worker::ownerPid(const XcbPtr<xcb_res_query_client_ids_reply_t>& ids)
{
    if (!ids)
        return std::nullopt;
    if (const auto pid = platform::localClientPid(*ids))
        return qint64(*pid);
    return std::nullopt;
}

void OwnerChangeReader::Worker::finish(quint64 count, Answer a)
{
    if (!m_reads.contains(count))
        return;
    release(count);
    answer(std::move(a));
}

void OwnerChangeReader::Worker::release(quint64 count)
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
}

void OwnerChangeReader::Worker::answer(Answer a)
{
    if (m_options.answered)
        m_options.answered(std::move(a));
}

}  // namespace qv::clipboard
