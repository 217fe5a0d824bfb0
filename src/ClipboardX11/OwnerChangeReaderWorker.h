#pragma once

// The owner change reader's worker, shared by the files that make it: its thread, connection and events
// (OwnerChangeReader.cpp), and its questions to the owners (OwnerChangeReader+Owners.cpp). Private to ClipboardX11.

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include <QHash>
#include <QSet>
#include <QThread>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "ClipboardX11/OwnerChangeReader.h"
#include "PlatformX11/X11ClientPid.h"
#include "PlatformX11/XcbWaits.h"

namespace qv::clipboard {

class OwnerChangeReader::Worker final {
public:
    explicit Worker(Options options) : m_options(std::move(options)) {}
    ~Worker();

    void stop();
    // False when the server announces no owner changes.
    Expected<bool, QString> start();
    bool catchUp(std::chrono::milliseconds bound);

    std::atomic<quint64> m_count{0};
    std::atomic<qint64> m_received{0};

private:
    using Clock = std::chrono::steady_clock;
    using XcbConnection = platform::XcbConnection;
    template <class T>
    using XcbPtr = platform::XcbPtr<T>;

    // Requestor windows: those of the owners in flight, and as many resting.
    static constexpr int windowCount = 2 * maxInFlight;

    struct Conversion {
        xcb_atom_t target = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        unsigned int sequence = 0;
        bool asked = false;
        std::optional<xcb_selection_notify_event_t> answer;
        // Nobody can answer it any more: the server passed it on after the change, or the owner ended.
        bool lost = false;
        // Passed on after the change: the later change whose owner the server gave it to.
        std::optional<quint64> heldBy;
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
        // The text comes by INCR: its chunks so far, the most bytes it may bring, and whether a chunk waits in
        // the property. A text past the room is carried to its end unread (`discarding`, until `until` at the
        // latest) before the caller's own read asks again: an owner serving one transfer at a time (xclip) refuses
        // everyone else until its transfer ended.
        struct Increments {
            QByteArray bytes;
            qint64 room = 0;
            bool chunkWaiting = false;
            bool discarding = false;
            Clock::time_point until;
        };
        std::optional<Increments> increments;
        Clock::time_point deadline;
        // Both questions, asked together, reached the owner of a later change of the same client, and this change
        // was told overtaken: what that owner answers is its own copy's, and is that change's answer unless it had
        // one.
        bool credits = false;
        QByteArrayList names;
        std::optional<qint64> pid;
        // The program the owner's process runs, once the server named the process.
        QByteArray program;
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

    void wake();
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
    xcb_atom_t intern(const char* name, Clock::time_point deadline);
    Expected<bool, QString> setUp(Clock::time_point deadline);
    void loop();
    void sync();
    void drainEvents();
    void handleEvent(const xcb_generic_event_t& event);
    template <class Which>
    void ownerGone(Which which);
    // The client a window belongs to, as its resource id tells.
    xcb_window_t clientOf(xcb_window_t window) const { return window & m_clientMask; }
    void changed(const xcb_xfixes_selection_notify_event_t& e, unsigned int sequence);

    void ask(const xcb_xfixes_selection_notify_event_t& e, quint64 count);
    int freeSlot() const;
    void convert(const Read& r, Conversion& c);
    static bool due(const Read& r);
    void progress();
    XcbPtr<xcb_get_property_reply_t> take(quint64 count, Conversion& c, quint32 units);
    bool creditable(const Read& r) const;
    void creditCame(quint64 count);
    std::optional<qint64> ownerPidOf(quint64 count);
    void targetsCame(quint64 count);
    void textCame(quint64 count);
    void chunkCame(quint64 count);
    qint64 incrementsRoom() const;
    bool namesOf(const QList<xcb_atom_t>& atoms, QByteArrayList& out);
    static std::optional<qint64> ownerPid(const XcbPtr<xcb_res_query_client_ids_reply_t>& ids);
    // Takes the answer naming the owner's process once it came, without waiting; then asks a program whose last
    // copy was a plain text for this one's text at once.
    void ownerNamed(Read& r);
    void keepPid(Read& r, std::optional<qint64> pid);
    static QByteArray programOf(qint64 pid);
    static void remember(QSet<QByteArray>& set, const QByteArray& key, bool plain);
    void finish(quint64 count, Answer a);
    // Ends the read without an answer: it was given already.
    void release(quint64 count);
    void answer(Answer a);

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
    // Without X-Resource, an owner's process is the one its client claims.
    platform::ClaimedPidAtoms m_claimAtoms;
    xcb_window_t m_clientMask = 0;
    // Clients, and programs (each xclip is a client of its own), whose last copy read was a plain text.
    QSet<xcb_window_t> m_plainClients;
    QSet<QByteArray> m_plainPrograms;
    std::array<Slot, windowCount> m_slots{};
    std::mutex m_syncMutex;
    std::condition_variable m_synced;
    quint64 m_syncWanted = 0;
    quint64 m_syncDone = 0;
    quint64 m_syncDoneHere = 0;
    std::map<quint64, Read> m_reads;
    QHash<xcb_atom_t, QByteArray> m_names;
};

}  // namespace qv::clipboard
