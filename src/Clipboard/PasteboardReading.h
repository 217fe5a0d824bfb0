#pragma once

#include <functional>

#include "Clipboard/PasteboardSnapshot.h"

namespace qv::clipboard {

/// Where the watcher reads the clipboard from: the system's clipboard in the agent, any double in tests.
class PasteboardReading {
public:
    virtual ~PasteboardReading() = default;

    /// The clipboard's change counter; reading it asks the clipboard's owner nothing.
    virtual qint64 changeCount() const = 0;
    /// A complete read, performed synchronously.
    virtual PasteboardSnapshot snapshot() = 0;
    /// `done` runs on the main thread with a snapshot, at once, later, or never (a snapshot overtaken by a newer
    /// change may be dropped).
    virtual void readSnapshot(std::function<void(PasteboardSnapshot)> done) { done(snapshot()); }
};

}  // namespace qv::clipboard
