#pragma once

#include <functional>

#include "Clipboard/PasteboardSnapshot.h"

namespace qv::clipboard {

/// A text on its way in, told as its bytes arrive: what is known of its owner so far (no content), and bounds on the
/// bytes its item will count. `mostBytes` holds only while the owner told the truth about the size it announced.
struct IncomingText {
    PasteboardSnapshot known;
    qint64 leastBytes = 0;
    qint64 mostBytes = 0;
};

/// Where the watcher reads the clipboard from: the system's clipboard in the agent, any double in tests.
class PasteboardReading {
public:
    virtual ~PasteboardReading() = default;

    /// The clipboard's change counter; reading it asks the clipboard's owner nothing.
    virtual qint64 changeCount() const = 0;
    /// A complete read, performed synchronously.
    virtual PasteboardSnapshot snapshot() = 0;
    /// `done` runs once on the main thread with a snapshot, at once or later; never only when the reader is going
    /// away. A read that a newer change overtook comes back marked `overtaken`.
    virtual void readSnapshot(std::function<void(PasteboardSnapshot)> done) { done(snapshot()); }
    /// As `readSnapshot`, except that a reader which reads each new content as its change is announced hands over
    /// the oldest such read of a change after `changeCount` first, so that none of a burst is left out.
    virtual void readChangeAfter(qint64 changeCount, std::function<void(PasteboardSnapshot)> done)
    {
        (void)changeCount;
        readSnapshot(std::move(done));
    }
    /// Asks to be told of changes as they happen: `changed` then runs on the main thread soon after each (once
    /// for several at most), until the reader goes. False where the clipboard announces nothing.
    virtual bool announceChanges(std::function<void()> changed)
    {
        (void)changed;
        return false;
    }
    /// Asks to be told, on the main thread, of a text being read whose size is known and which is all the owner
    /// offers besides files, so that room is made for it before it is whole. Latest news only.
    virtual void announceIncoming(std::function<void(const IncomingText&)> incoming) { (void)incoming; }
};

}  // namespace qv::clipboard
