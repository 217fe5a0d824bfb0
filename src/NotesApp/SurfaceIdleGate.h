#pragma once

#include <chrono>

#include <QObject>
#include <QTimer>

namespace qv::notesapp {

/// Holds back the editing surfaces' work between events while keys arrive, and lets it run again once typing
/// pauses. That work is mostly laying out, for wrapping, the lines nobody looks at yet: in a large text it takes
/// a slice of every turn of the event loop until the whole text is done, so each key would wait for a slice. The
/// surface wraps the lines it paints itself, so the text reads wrapped wherever the user looks; only the lines
/// out of view wait.
///
/// The surface runs that work from a zero-interval timer that it keeps to itself: the gate filters the
/// application's events and drops that timer's events while it holds. The timer keeps running, so the work goes
/// on where it stopped on the first turn after the pause, and the surface's own state is never touched. Main
/// thread only.
class SurfaceIdleGate final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPause{500};

    /// The gate of every surface in the process (one surface's typing holds the others' work too), installed on
    /// the application at first use.
    static SurfaceIdleGate& shared();

    /// A key reached a surface: hold the idle work until typing has paused for `pause()`.
    void keyArrived();
    bool isHolding() const { return m_pause.isActive(); }
    std::chrono::milliseconds pause() const { return m_pause.intervalAsDuration(); }
    /// Takes effect from the next key.
    void setPause(std::chrono::milliseconds pause) { m_pause.setInterval(pause); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SurfaceIdleGate(QObject* parent);

    QTimer m_pause;
};

}  // namespace qv::notesapp
