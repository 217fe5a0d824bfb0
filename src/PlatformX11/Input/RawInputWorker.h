#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <QByteArray>
#include <QString>

#include "PlatformX11/PixelScale.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::platform {

class InputEventQueue;

/// The listener's worker thread: a connection of its own that selects XInput 2.2 raw button presses and releases
/// and raw motion on the root window for all master devices, and raw key presses while asked. After each raw
/// pointer event it reads the pointer (root position and mask) on that connection, applies the pointer mapping to
/// the physical button and pushes the event, in logical pixels, into the queue. Of the keys only Escape is looked
/// at; every other key press is dropped where it is read.
///
/// Every reply is awaited until a deadline at most (`XcbConnection::workerReplyTimeout`); an event whose pointer read
/// comes too late is dropped. Events read during a wait are kept and handled afterwards in order.
class RawInputWorker final {
public:
    /// `pushed` runs on the worker thread whenever the queue turns from empty to non-empty.
    RawInputWorker(PixelScale scale, QByteArray displayName, InputEventQueue& queue, std::function<void()> pushed);
    /// Stops the thread and waits for it.
    ~RawInputWorker();
    RawInputWorker(const RawInputWorker&) = delete;
    RawInputWorker& operator=(const RawInputWorker&) = delete;

    /// Starts the thread and waits until it is listening, or says why it cannot: no connection, no XInput 2.2,
    /// or the selection refused. The thread ends on failure.
    [[nodiscard]] Expected<void, QString> start();
    /// Asks the worker to select (or drop) raw key presses; it reports the server's answer as a `RawKeySelection`.
    void setWantsKeys(bool wantsKeys);

private:
    class Session;

    void wake();

    PixelScale m_scale;
    QByteArray m_displayName;
    InputEventQueue& m_queue;
    std::function<void()> m_pushed;
    std::atomic<bool> m_wantsKeys = false;
    int m_wakeFd = -1;
    std::jthread m_thread;
};

}  // namespace qv::platform
