#pragma once

// One process that copies a burst of texts itself: it takes CLIPBOARD with a window of its own for each copy, on a
// schedule, and serves each copy's TARGETS and UTF8_STRING until the next copy takes the selection; a request that
// reaches a copy after that is refused, as an application that lost the selection does. It tells for every copy how
// long it held the selection and what it was asked while it did, so that a benchmark can say why a copy was lost.

#include <vector>

#include <QString>

namespace qv::bench {

/// Runs the owner in this process: prints "ready", waits for a line on stdin, makes `copies` copies at
/// `perSecond`, prints "copied" after the last, serves until a second line on stdin, then prints one line a copy:
/// "copy INDEX HELD_US ASKED_TARGETS SERVED_TEXT ASKED_AFTER WINDOW" and "late_us LATE". Returns the exit code.
/// `inOrder`: the requests that reached it before a copy is due are served before it is made, as an application
/// that copies on an input event reads the events before it in order; otherwise a copy that is due is made first.
int driveOwner(int perSecond, int copies, bool inOrder = false);

/// The copy whose text is `text`, -1 for another.
int burstCopyIndex(const QString& text);
QString burstCopyText(int index);

struct OwnedCopy {
    qint64 heldMicroseconds = -1;  // -1: still the owner at the end
    bool askedTargets = false;     // while it held the selection
    bool servedText = false;       // while it held the selection
    int askedAfter = 0;            // requests that came after it lost it
    quint32 window = 0;            // the window it took the selection with
};

struct OwnerReport {
    std::vector<OwnedCopy> copies;
    double lateMs = 0;
};

/// The clipboard owner tool of the build (QV_CLIPOWNER names another).
QString clipownerPath();

/// Reads what `driveOwner` printed after the copies; empty copies when it cannot be read.
OwnerReport parseOwnerReport(const QByteArray& output, int copies);

}  // namespace qv::bench
