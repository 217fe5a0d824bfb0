#pragma once

// The selection reader's worker, shared by the files that make it: its thread and connection
// (X11SelectionReader.cpp), and its conversions (X11SelectionConversion.cpp). Private to PlatformX11.

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include <QHash>
#include <QThread>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "PlatformX11/X11ClientPid.h"
#include "PlatformX11/X11SelectionReader.h"
#include "PlatformX11/XcbWaits.h"

namespace qv::platform {

class X11SelectionReader::Worker final : public Session {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = XcbConnection::Deadline;
    // Property reads come in pieces of this many 32-bit units, so that no single reply is huge.
    static constexpr quint32 pieceUnits = quint32(pieceBytes / 4);
    // Conversions take turns over these properties: an owner whose transfer was given up, and which still waits for
    // its property to be deleted, never writes into a later conversion's.
    static constexpr int propertyCount = 8;
    // The longest a given-up INCR transfer is carried to its end, however steadily its owner sends.
    static constexpr std::chrono::seconds maxDrainTime{60};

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
        // One bound from here, the thread's start and the connection included: a loaded machine may take seconds
        // to run the thread, and the set-up must not count from a later moment than this wait does.
        const auto deadline = Clock::now() + m_options.setupTimeout;
        m_thread.reset(QThread::create([this, ready, deadline] { run(*ready, deadline); }));
        m_thread->setObjectName(m_options.threadName);
        m_thread->start();
        // The thread's own answer comes by the deadline unless xcb's unbounded read of the connection's set-up holds
        // it; the second more lets a set-up that timed out say so itself.
        if (started.wait_until(deadline + std::chrono::seconds(1)) != std::future_status::ready) {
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
    // XFixes announces owner changes; otherwise `pollOwner` looks for them.
    std::atomic<bool> m_ownerEvents{true};

    // Session, on the worker thread only.
    quint64 changeCount() const override { return m_sessionCount; }
    bool changed() const override { return m_changeCount.load() != m_sessionCount || m_stopping; }
    QByteArrayList targets() override;
    Status targetsStatus() const override { return m_targetsStatus; }
    Conversion convert(const QByteArray& target, const ChunkObserver& observer) override;
    Conversion stream(const QByteArray& target, const Sink& sink) override { return run(target, sink, false); }
    std::optional<qint64> ownerPid() override;
    std::optional<qint64> askOwnerPid();
    bool overtaken() const override { return m_overtaken; }

private:
    void wake()
    {
        const quint64 one = 1;
        if (m_wakeFd >= 0)
            (void)!::write(m_wakeFd, &one, sizeof one);
    }

    void run(std::promise<Expected<void, QString>>& ready, Clock::time_point deadline);
    Expected<void, QString> setUp(Clock::time_point deadline);
    /// How long the server may take over a question of ours (an atom's name, the owner's client): as long as an
    /// owner may stay silent, since a busy server is slow in the same way, and never less than one reply's bound.
    Clock::time_point answerDeadline() const
    {
        return Clock::now() + std::max(std::chrono::milliseconds(m_inactivity.load()), XcbConnection::replyTimeout);
    }
    void loop();
    /// Without XFixes: counts a change when the owner window or the TIMESTAMP it gives differs from the last ask's.
    void pollOwner();
    /// The owner's TIMESTAMP, when it gives one; an owner that refuses it or stays silent is not asked again.
    std::optional<quint32> ownerStamp();
    void countChange();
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

    /// A read begins against the owner of the change counted last, whose client is asked for when `askPid`.
    void beginSession(bool askPid = true);
    /// Whether the server had passed the conversion under way on to the session's owner before the selection
    /// changed hands: its answer, however late, is then that owner's, and nobody else's.
    bool askedOwnerBeforeChange() const
    {
        return !m_sessionChangeSequence || *m_sessionChangeSequence >= m_convertSequence;
    }
    /// Past the session's owner's loss of the selection, whether its answer can still come: watches its window, so
    /// that an owner that ends without answering ends the wait at once.
    bool mayStillAnswer();
    Conversion run(const QByteArray& target, const Sink& sink, bool keep);
    /// The next property for a conversion, none that a drain holds while another is free.
    xcb_atom_t nextProperty();
    /// Carries the INCR transfer into `property`, given up, on to its end unread.
    void beginDrain(xcb_atom_t property);
    Conversion runConversion(const QByteArray& target, const Sink& sink, bool keep);

    struct PropertyRead {
        bool exists = false;
        xcb_atom_t type = XCB_NONE;
        int format = 0;
        qint64 totalBytes = 0;
        // The sink refused a chunk: reading stopped there.
        bool refused = false;
    };
    /// Reads our property in pieces into `out` when `keep` (at most `room` bytes kept, the rest still counted), then
    /// deletes it. A property whose size passes `room` keeps nothing; the sink still sees up to `room` bytes. An
    /// INCR notice is neither kept nor shown to the sink. `peak` grows to the most bytes held at once.
    std::optional<PropertyRead> readProperty(QByteArray& out, qint64 room, const Sink& sink, bool keep,
                                             Clock::time_point deadline, qint64& peak);

    Options m_options;
    std::unique_ptr<QThread> m_thread;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::deque<Job> m_jobs;

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    std::array<xcb_atom_t, propertyCount> m_properties{};
    int m_nextProperty = 0;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targetsAtom = XCB_NONE;
    xcb_atom_t m_incrAtom = XCB_NONE;
    quint8 m_xfixesEvent = 0;
    bool m_hasRes = false;
    xcb_timestamp_t m_ownerTime = XCB_CURRENT_TIME;
    // What the last ask for the owner found, without XFixes.
    xcb_atom_t m_timestampAtom = XCB_NONE;
    xcb_window_t m_polledOwner = XCB_NONE;
    std::optional<quint32> m_polledStamp;
    bool m_ownerGivesStamp = true;
    Clock::time_point m_nextOwnerPoll{};
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;
    Status m_targetsStatus = Status::refused;

    // The owner window the last counted change named (XFixes), and the one the read under way belongs to.
    xcb_window_t m_eventOwner = XCB_NONE;
    xcb_window_t m_sessionOwner = XCB_NONE;
    std::optional<std::optional<qint64>> m_sessionPid;
    // The request for the session's owner's client, not yet answered.
    std::optional<unsigned int> m_pidRequest;
    // Without X-Resource: the session's owner's process is the one its client claims, asked for when it is needed.
    bool m_claimPid = false;
    ClaimedPidAtoms m_claimAtoms;
    bool m_overtaken = false;
    // The count the `changed` job last ran at.
    quint64 m_changeJobCount = 0;
    quint64 m_sessionCount = 0;
    // The sequence of the first change counted since the session began (the server's count of our requests when it
    // made the change), and of the conversion under way's request.
    std::optional<unsigned int> m_sessionChangeSequence;
    unsigned int m_convertSequence = 0;
    // The window whose end is watched, the request that began the watch, and whether the window is gone.
    xcb_window_t m_watchedOwner = XCB_NONE;
    std::optional<unsigned int> m_watchRequest;
    bool m_watchedOwnerGone = false;
    // What the conversion under way has been told.
    std::optional<xcb_selection_notify_event_t> m_selectionNotify;
    xcb_atom_t m_awaitedTarget = XCB_NONE;
    quint64 m_newValues = 0;
    // The size the last INCR notice announced; 0 for none.
    qint64 m_incrHint = 0;
    // Bytes of the conversion under way its sink has seen, and whether it goes by INCR.
    qint64 m_sinkSeen = 0;
    bool m_incrTransfer = false;
    // INCR transfers given up before their end (past the cap, refused by the sink, overtaken or stalled): each chunk
    // the owner writes is deleted unread, which asks for the next. An owner serving one transfer at a time (xclip)
    // thus reaches the end and answers again, instead of waiting for the rest forever and refusing everyone, other
    // programs' pastes included. A drain ends when its owner has sent nothing for the inactivity time-out.
    struct Drain {
        xcb_atom_t property = XCB_NONE;
        Clock::time_point lastChunk;
        Clock::time_point until;
    };
    std::vector<Drain> m_drains;
};

}  // namespace qv::platform
