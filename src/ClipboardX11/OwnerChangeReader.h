#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::clipboard {

/// Asks each new owner of CLIPBOARD for its targets the moment the server announces it (XFixes), on a thread and a
/// connection of its own, and then for its UTF8_STRING when that is all the caller needs, so that an owner holding
/// the selection for a few milliseconds is asked while it still owns it, whatever the owners before it are doing.
/// Up to `maxInFlight` owners are asked at once, each through a requestor window of its own, and each conversion
/// carries the time its owner took the selection, so that an owner answers for the copy it made (ICCCM: it refuses
/// a time before its ownership). An answer counts only when the server passed the conversion on before the next
/// change (sequence numbers), and then for that change; both questions of one trip passed on to the owner of one
/// later change of the same client answer for that change when it has no answer yet. An owner whose client or program copied a plain text last is asked for its text
/// before its targets came. It reads only a text in one property of at most `textBytes`, or sent by INCR within
/// `textRoom`: files, rich text, images, concealed content, longer texts, refusals and silent owners are left to the
/// caller (`whole` false).
class OwnerChangeReader final {
public:
    enum class Need {
        nothing,  // the targets are all the caller reads
        text,     // and UTF8_STRING
        more,     // the caller reads the owner itself
    };
    struct Answer {
        quint64 changeCount = 0;
        /// What the caller needs came from this change's owner; otherwise the caller reads it, unless `overtaken`.
        bool whole = false;
        /// A conversion reached a later owner, or the owner ended unanswered: nobody can read this change any more.
        bool overtaken = false;
        /// Nobody owns the selection after this change.
        bool noOwner = false;
        /// What the owner offered, also when the caller reads the rest: none when its targets did not come.
        QByteArrayList targets;
        std::optional<qint64> ownerPid;
        std::optional<QByteArray> text;
        /// The text, sent by INCR, would pass `textRoom`: carried to its end unread, then left to the caller's own
        /// read, with its whole cap.
        bool pastRoom = false;
    };
    struct Options {
        QByteArray displayName;
        std::chrono::milliseconds setupTimeout{4000};
        /// An owner silent this long leaves its change to the caller.
        std::chrono::milliseconds inactivityTimeout{2000};
        /// The rest run on the reader's thread; they must return at once and must not call the reader.
        /// Told of each change as it is counted; whether its owner is to be read.
        std::function<bool(quint64 changeCount)> changed;
        /// Told of each change once its owner was asked: news sent to other threads here leaves the owner's
        /// question first in line.
        std::function<void(quint64 changeCount)> asked;
        /// Told how each read change ended, in no particular order.
        std::function<void(Answer)> answered;
        /// What an owner offering these targets, in this process, is asked for beside them.
        std::function<Need(const QByteArrayList& targets, std::optional<qint64> ownerPid)> need;
        /// A text in one property past this many bytes is left to the caller.
        qint64 textBytes = qint64(1) << 20;
        /// The most bytes of a text sent by INCR; `textBytes` when none is given. Runs on the reader's thread and
        /// must return at once. An owner serving one transfer at a time (xclip) answers nobody else until the
        /// transfer it began ends, so such a text is taken here rather than left to the caller.
        std::function<qint64()> textRoom;
    };
    /// Owners asked at once; a change past them is left to the caller.
    static constexpr int maxInFlight = 16;

    /// Null when the server announces no owner changes; an error when it cannot be reached.
    [[nodiscard]] static Expected<std::unique_ptr<OwnerChangeReader>, QString> start(Options options);
    /// Ends the thread; answers not yet given are never given, and `catchUp` fails at once.
    void stop();
    ~OwnerChangeReader();
    OwnerChangeReader(const OwnerChangeReader&) = delete;
    OwnerChangeReader& operator=(const OwnerChangeReader&) = delete;

    /// Owner changes counted since the start; any thread.
    quint64 changeCount() const;
    /// Waits until the reader has counted every change the server made before this call, at most `bound`; whether
    /// it did. Another connection's reads of the selection learn here which change they read. Never on the
    /// window's thread.
    bool catchUp(std::chrono::milliseconds bound);
    /// Bytes of text and targets the owners sent; any thread.
    qint64 receivedBytes() const;

private:
    class Worker;
    explicit OwnerChangeReader(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> m_worker;
};

}  // namespace qv::clipboard
