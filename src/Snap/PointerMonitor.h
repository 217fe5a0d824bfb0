#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "Snap/PointerEvent.h"

namespace qv::snap {

/// Watches the left button system-wide while drag snapping is on and turns presses, drags and releases into
/// pointer events, each with the usable frame of the screen under the pointer. While the button is down, and after
/// the release for as long as `pollsPointer` answers true, a poll ticker adds ticks (and hovers once the button is
/// up); from the first drag of a press to its release, Escape becomes `cancel`.
///
/// It never looks at windows. Everything it watches comes through `Sources`, so that the same logic runs over the
/// global input listener and over a test's script. Every event is stamped with the injected steady clock, in
/// seconds, when it arrives. The list of screens is read at each press and kept until the next one; the screen of
/// an event is the one of that list under its point, as the bottom-up screen rule decides. Main thread.
class PointerMonitor final : public QObject {
    Q_OBJECT
public:
    /// A left-button event as a mouse installer reports it; `command`: Super is held.
    struct ButtonEvent {
        enum class Type { leftDown, leftUp, leftDragged };
        Type type = Type::leftDown;
        QPointF position;
        bool command = false;
    };
    using ButtonHandler = std::function<void(const ButtonEvent& event)>;

    struct Sources {
        /// Installs the mouse monitor; nothing when the system refuses.
        std::function<std::optional<qv::Subscription>(ButtonHandler)> buttons;
        /// Installs the Escape monitor; nothing when the system refuses.
        std::function<std::optional<qv::Subscription>(std::function<void()>)> escape;
        /// Starts a repeating tick; the subscription stops it.
        std::function<qv::Subscription(std::function<void()>)> ticker;
        /// Where the pointer is now (top-left global).
        std::function<QPointF()> pointer;
        /// Usable frames of every screen, top-left global, primary first.
        std::function<QList<QRectF>()> screens;
        /// Height of the primary screen, for the bottom-up screen rule.
        std::function<qreal()> primaryHeight;
        qv::SteadyNow clock;
        /// Hands over the input that has arrived but still waits in a queue; may be empty. A tick takes it first:
        /// on a loaded machine a press and the drag right after it are read late, and the tick between them would
        /// take the press for one held still.
        std::function<void()> queued;
    };

    /// The production ticker: a coarse QTimer of `interval`.
    static std::function<qv::Subscription(std::function<void()>)>
    timerTicker(std::chrono::milliseconds interval = std::chrono::milliseconds(50));

    /// Nothing is installed yet. `pollsPointer`: whether polling is still wanted after the release.
    PointerMonitor(Sources sources, std::function<bool()> pollsPointer, QObject* parent = nullptr);
    ~PointerMonitor() override;

    /// Installs the mouse monitor; tries again at the next call when the system refused.
    void start();
    /// Removes every monitor and stops the ticker.
    void stop();
    bool isStarted() const { return m_monitor.has_value(); }
    bool isButtonDown() const { return m_buttonDown; }

    /// The usable frame under `point` among `screens` (top-left), by the bottom-up rule against `primaryHeight`;
    /// the zero rectangle without screens.
    static QRectF screenUnder(const QPointF& point, const QList<QRectF>& screens, qreal primaryHeight);

Q_SIGNALS:
    void input(const qv::snap::PointerEvent& event, const QRectF& screen);

private:
    void receive(const ButtonEvent& event);
    void startTracking();
    void stopTracking();
    void startListeningToKeyboard();
    void tick();
    double now() const;

    Sources m_sources;
    std::function<bool()> m_pollsPointer;
    bool m_buttonDown = false;
    std::optional<qv::Subscription> m_monitor;
    std::optional<qv::Subscription> m_ticker;
    std::optional<qv::Subscription> m_keyMonitor;
    QList<QRectF> m_screens;
    QRectF m_lastScreen;
};

}  // namespace qv::snap
