#include "Common/WaitUntil.h"

#include <algorithm>
#include <thread>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace qv::test {

namespace {

/// The longest the loop sleeps before the condition is read again with no event at all. A condition may change with
/// nothing reaching this thread's loop: another thread's state, a file, a child's end, the X server's state read by a
/// round trip. The nap grows from 1 ms, so that such a condition that holds soon is seen about as soon as spinning
/// saw it, while a long wait reads it 60 times a second instead of keeping a core busy.
constexpr int kLongestNapMs = 16;
/// How long the events that came after a wake-up are handled before the condition is read again: a loop that always
/// has one more (a zero timer) still gets its condition read.
constexpr int kDrainMs = 20;

}  // namespace

bool waitUntil(FunctionRef<bool()> done, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    if (!QAbstractEventDispatcher::instance()) {
        // A thread without an event loop: nothing would wake it.
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    QTimer nap;
    nap.setSingleShot(true);
    nap.setTimerType(Qt::PreciseTimer);
    int napMs = 1;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (!nap.isActive()) {
            nap.start(int(std::min<qint64>(napMs, std::max<qint64>(1, deadline.remainingTime()))));
            napMs = std::min(napMs * 2, kLongestNapMs);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Then whatever that event set going, before the condition is read. Qt's X connection sends the requests
        // a handler made only at its next pass: a keyboard ungrab left in its buffer kept the keys another program
        // pressed next from the hot key's passive grab.
        QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainMs);
    }
    return true;
}

void runOnOwnThread(FunctionRef<void()> f)
{
    std::thread([f] { f(); }).join();
}

}  // namespace qv::test
