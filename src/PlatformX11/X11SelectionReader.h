#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::platform {

/// Reads one X selection (CLIPBOARD unless told otherwise) on a thread of its own, with a connection and an
/// invisible window of its own there, so that an owner that is slow, hung, huge or hostile never holds up the
/// caller's thread. It counts the selection's owner changes (XFixes: owner set, owner window destroyed, owner
/// client closed; where the server lacks XFixes, by asking for the owner and its TIMESTAMP at an interval), asks for
/// the targets an owner offers and converts them, INCR transfers included, each bounded by an inactivity and an
/// overall time-out and by a byte cap, and abandons a read once the owner changes: a conversion the server had
/// already passed on to the owner is still waited for while that owner lives, since only that owner can answer it. It keeps no policy of what
/// to read and logs nothing of what it reads.
class X11SelectionReader final {
public:
    class Session;
    using Job = std::function<void(Session& session)>;

    struct Options {
        QByteArray selection = "CLIPBOARD";
        /// The worker thread's name.
        QString threadName = QStringLiteral("app.quorvelle.selection.reader");
        /// The display (DISPLAY of the environment when empty).
        QByteArray displayName;
        /// A conversion ends when the owner sends nothing for this long, and in any case after the overall bound.
        std::chrono::milliseconds inactivityTimeout = defaultInactivityTimeout;
        std::chrono::milliseconds overallTimeout = defaultOverallTimeout;
        /// A representation of more bytes is stopped and dropped.
        qint64 byteCap = qint64(1) << 30;
        /// How long the set-up of the reader's own connection (some twenty round trips) may take: a busy server
        /// answers each in time but not all within one reply's bound. The caller of `start` waits a second more.
        std::chrono::milliseconds setupTimeout = defaultSetupTimeout;
        /// Told of each owner change as it is counted, with the new count, on the reader's thread: it must return
        /// at once (hand the news to another thread) and must not call the reader.
        std::function<void(quint64 changeCount)> ownerChanged;
        /// Where the server lacks XFixes, how often the owner window and its TIMESTAMP are asked for (between jobs):
        /// a change is counted up to this late, and one undone within it is not seen.
        std::chrono::milliseconds ownerPollInterval = defaultOwnerPollInterval;
        /// Run on the reader's thread as soon as it counts an owner change, before any posted job, so that a read
        /// of the new owner begins before it can give the selection up; once for several changes that came before
        /// it could start, against the latest owner.
        Job changed;
    };
    static constexpr std::chrono::milliseconds defaultSetupTimeout{4000};
    static constexpr std::chrono::milliseconds defaultInactivityTimeout{2000};
    static constexpr std::chrono::milliseconds defaultOverallTimeout{15000};
    static constexpr std::chrono::milliseconds defaultOwnerPollInterval{250};

    enum class Status {
        read,
        refused,    // the owner answered without data, or there is no owner
        timedOut,   // the owner stopped answering, or the whole transfer took too long
        tooLarge,   // more bytes came than the cap allows, or a stream's sink refused them; they were dropped
        abandoned,  // the selection changed during the read, or the reader is stopping
    };

    struct Conversion {
        Status status = Status::refused;
        /// The property type's name (e.g. "UTF8_STRING", "ATOM") and format (8, 16 or 32).
        QByteArray type;
        int format = 0;
        QByteArray data;
        /// Bytes the owner sent, also those dropped past the cap.
        qint64 receivedBytes = 0;
        /// The most bytes the conversion held at once: its buffer's capacity, the capacity a growth step left
        /// behind while it copied, and the property piece in hand.
        qint64 peakBytes = 0;
    };
    /// Bytes of one property piece read at a time: a conversion holds at most the cap and one piece, when the owner
    /// says the size first (a whole property, or an INCR size hint that is not too low).
    static constexpr qint64 pieceBytes = qint64(1) << 20;

    /// Sees the bytes of a conversion as they arrive, at most the cap's worth.
    using ChunkObserver = std::function<void(QByteArrayView chunk)>;

    /// Where a streamed conversion's bytes go in place of its own buffer, so that a caller building another form
    /// of them (a decoded text) never holds the bytes and that form at once.
    struct Sink {
        /// The size the owner announced (a whole property's, or an INCR size hint), at most the cap, before any
        /// bytes; not heard when the owner says nothing of it.
        std::function<void(qint64 bytes)> expect;
        /// The bytes as they arrive, at most the cap's worth; false ends the conversion as too large (what the
        /// sink built passed what it may hold).
        std::function<bool(QByteArrayView chunk)> take;
    };

    /// One read against the owner the selection had when it began; valid inside a job, on the reader's thread.
    class Session {
    public:
        virtual ~Session() = default;
        /// The change count when the read began, and whether the selection changed since.
        virtual quint64 changeCount() const = 0;
        virtual bool changed() const = 0;
        /// The names of the targets the owner offers; none when it offers none in time.
        virtual QByteArrayList targets() = 0;
        /// How the last `targets()` ended: `timedOut` or `abandoned` say that an empty answer is no answer.
        virtual Status targetsStatus() const = 0;
        virtual Conversion convert(const QByteArray& target, const ChunkObserver& observer = {}) = 0;
        /// A conversion whose bytes go to `sink` only: its `data` stays empty.
        virtual Conversion stream(const QByteArray& target, const Sink& sink) = 0;
        /// The client process of the owner the change count belongs to, as the X server names it (X-Resource);
        /// none without an owner or the extension. Asked of the server once a read.
        virtual std::optional<qint64> ownerPid() = 0;
        /// Whether a conversion of this read was given up because the owner changed before it answered, or not
        /// begun because it had: what the read holds is not the whole of what the owner offered. A change after
        /// the last answer spoils nothing.
        virtual bool overtaken() const = 0;
    };

    /// Connects and starts the thread; fails with a description when the display is missing.
    [[nodiscard]] static Expected<std::unique_ptr<X11SelectionReader>, QString> start(Options options);
    /// Stops the thread (a read under way is abandoned) and closes the connection; jobs not yet run are dropped.
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    /// Owner changes counted since the start; any thread, asks the X server nothing.
    quint64 changeCount() const;
    /// Whether the server announces owner changes (XFixes): each is then counted as it happens and ends as abandoned
    /// a conversion not yet answered, unless the server had passed it on to the owner before the change. Otherwise they are found by asking at `ownerPollInterval`, and a read is never abandoned.
    bool hasOwnerEvents() const;
    /// Bytes received by every conversion since the start; any thread.
    qint64 receivedBytes() const;
    void setByteCap(qint64 bytes);
    qint64 byteCap() const;
    void setTimeouts(std::chrono::milliseconds inactivity, std::chrono::milliseconds overall);

    /// Runs `job` on the reader's thread; jobs run one at a time in the order posted. Any thread.
    void post(Job job);

private:
    class Worker;
    explicit X11SelectionReader(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> m_worker;
};

}  // namespace qv::platform
