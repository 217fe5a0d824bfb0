#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>

#include "PlatformX11/Input/GlobalPointerEvent.h"
#include "PlatformX11/Input/InputEventQueue.h"
#include "PlatformX11/PixelScale.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv::platform {

class RawInputWorker;

/// The suite's one global input listener: sees the pointer everywhere on the display without taking it from
/// anyone, and, only while some subscriber asks, sees Escape pressed. Every global monitor of the suite subscribes
/// here; nothing else selects raw input.
///
/// A worker thread with a connection of its own selects XInput 2.2 raw events on the root window, which X delivers
/// whatever grab another client holds (a window manager moving a window by its title bar, a hot key's owner). It
/// only observes: nothing is ever grabbed, so every event still reaches the client it was meant for. Raw key
/// presses are selected only while an Escape subscriber exists, and of them only Escape's keycode is looked at;
/// no other key is logged, stored or forwarded.
///
/// Events reach the subscribers on the main thread, queued and in the order the server sent them; a run of motion
/// that the main thread has not taken yet is coalesced into its latest sample. Positions are in Qt logical pixels,
/// converted from root pixels by the one `PixelScale`. A warp (a client moving the pointer) is no input and raises
/// no raw event, so it is not seen until the next real event.
///
/// Without XInput 2.2 (checked at start) every installer answers nothing, logged once.
///
/// Main thread only.
class GlobalInputListener final : public QObject {
    Q_OBJECT

public:
    using PointerHandler = std::function<void(const GlobalPointerEvent& event)>;
    using MoveHandler = std::function<void(const QPointF& position)>;
    using EscapeHandler = std::function<void()>;

    /// The process's listener: made at first use over the display of the environment, with the application's
    /// pixel scale, and owned by the application.
    static GlobalInputListener& shared();

    /// Starts listening on `displayName` (the DISPLAY of the environment when empty); returns once the worker
    /// listens or has failed.
    explicit GlobalInputListener(PixelScale scale, const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~GlobalInputListener() override;

    bool isAvailable() const { return m_worker != nullptr; }

    /// Every press, release and motion; nothing when the listener is unavailable.
    std::optional<qv::Subscription> observePointer(PointerHandler handler);
    /// Motion only, by position: the installer that pointer-moved monitors take.
    std::optional<qv::Subscription> observePointerMoved(MoveHandler handler);
    /// Escape pressed anywhere; raw key presses are selected while at least one of these lasts.
    std::optional<qv::Subscription> observeEscape(EscapeHandler handler);

    /// Hands the subscribers, now, the events the worker has queued and the main thread not yet taken: a timer that
    /// judges the input calls it first, so that it never runs ahead of input already read.
    void deliverQueued() { takeItems(); }

    /// Whether the server holds raw key presses in the listener's selection, as last read back from it.
    bool selectsRawKeys() const { return m_selectsRawKeys; }

Q_SIGNALS:
    /// The server's answer after the raw key selection changed.
    void rawKeySelectionChanged(bool selected);

private:
    template <class Handler>
    struct Entry {
        Handler handler;
        bool alive = true;
    };
    template <class Handler>
    using Entries = QList<std::shared_ptr<Entry<Handler>>>;

    template <class Handler>
    qv::Subscription add(Entries<Handler> GlobalInputListener::*entries, Handler handler);
    void takeItems();
    void deliver(const GlobalPointerEvent& event);
    void deliverEscape();
    void keyInterestChanged();

    InputEventQueue m_queue;
    Entries<PointerHandler> m_pointerHandlers;
    Entries<EscapeHandler> m_escapeHandlers;
    bool m_selectsRawKeys = false;
    /// Null when the listener could not start. Declared last: it stops before the queue and handlers go.
    std::unique_ptr<RawInputWorker> m_worker;
};

}  // namespace qv::platform
