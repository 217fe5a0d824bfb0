#pragma once

#include <chrono>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

#include "QuorvelleCore/Foundation/Time.h"

namespace qv::notesapp {

/// Paces the editing surfaces' work between events. That work is mostly laying out, for wrapping, the lines nobody
/// looks at yet: in a large text it takes a slice of every turn of the event loop until the whole text is done. The
/// surface wraps the lines it paints itself, so the text reads wrapped wherever the user looks; only the lines out of
/// view wait.
///
/// While keys arrive the gate holds that work back, so that no key waits for a slice, and lets it run again once
/// typing pauses. Otherwise it lets the work run for `workBudget` at a time (a slice at least, measured on its clock)
/// and then rests for as long as the work took, up to `longestRest`: run back to back, the slices would keep the
/// window's thread busy, and on a loaded machine a thread that never sleeps waits its turn for the processor after
/// every share it gets, the events of the window with it.
///
/// The surface runs that work from a zero-interval timer that it keeps to itself: the gate filters the
/// application's events, drops that timer's events while typing, and stops the timer for a rest and starts it again
/// afterwards. The work goes on where it stopped, and the surface's own state is never touched. The work waits while
/// a surface just shown has not painted yet: a surface sizes each slice from how long the lines it laid out before
/// took, and until a paint has laid out the lines in view it has nothing to go by (its first slice of a long text
/// took 100 ms). A surface whose text is too long to wrap whole has its idle work barred for as long as it is, and
/// wraps only the lines it shows. Main thread only.
class SurfaceIdleGate final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPause{500};
    static constexpr std::chrono::milliseconds workBudget{8};
    static constexpr std::chrono::milliseconds longestRest{40};

    /// The gate of every surface in the process (one surface's typing holds the others' work too), installed on
    /// the application at first use.
    static SurfaceIdleGate& shared();

    /// A key reached a surface: hold the idle work until typing has paused for `pause()`.
    void keyArrived();
    bool isHolding() const { return m_pause.isActive(); }
    std::chrono::milliseconds pause() const { return m_pause.intervalAsDuration(); }
    /// Takes effect from the next key.
    void setPause(std::chrono::milliseconds pause) { m_pause.setInterval(pause); }
    /// Whether the surfaces' work is stopped for a rest after a stretch of it.
    bool isResting() const { return m_rest.isActive(); }
    /// The clock the work is measured on.
    void setClock(SteadyNow clock) { m_clock = std::move(clock); }
    /// A surface was shown for the first time: the surfaces' work waits for its first paint, for at most
    /// `longestWaitForPaint`.
    void surfaceShown(const QWidget* surface);
    /// A surface painted for the first time.
    void surfacePainted(const QWidget* surface);
    static constexpr std::chrono::milliseconds longestWaitForPaint{1000};
    bool isWaitingForPaint() const { return !m_unpainted.isEmpty(); }
    /// Whether the surface whose platform layer is at `layer` (the surface's direct pointer) does its idle work: one
    /// that wraps only the lines it shows never does, and its idle timer stays stopped until it may again.
    void setIdleWorkAllowed(const void* layer, bool allowed);
    bool isIdleWorkAllowed(const void* layer) const { return !m_barred.contains(layer); }
    /// The surface at `layer` is going away (the gate may have gone before it, with the application).
    static void forget(const void* layer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SurfaceIdleGate(QObject* parent);
    void watch(QTimer* timer);
    void sliceEnded();
    void hold(QTimer* timer);
    void resume();

    QTimer m_pause;
    QTimer m_rest;
    SteadyNow m_clock = systemSteadyNow();
    std::optional<SteadyClock::time_point> m_sliceStart;
    SteadyClock::duration m_worked{};
    QList<QPointer<QTimer>> m_watched;
    QList<QPointer<QTimer>> m_held;
    QList<QPointer<const QWidget>> m_unpainted;
    QTimer m_paintDeadline;
    /// The layers whose idle work is barred, with the idle timer stopped for it.
    QHash<const void*, QPointer<QTimer>> m_barred;
};

}  // namespace qv::notesapp
