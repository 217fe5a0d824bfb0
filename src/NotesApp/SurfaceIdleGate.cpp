#include "NotesApp/SurfaceIdleGate.h"

#include <algorithm>

#include <QCoreApplication>
#include <QWidget>

namespace qv::notesapp {

namespace {
// The surface's platform layer, the owner of its idle timer (a class of the editing component's own).
constexpr const char* kSurfaceLayerClass = "QsciScintillaQt";
}  // namespace

namespace {
QPointer<SurfaceIdleGate>& sharedGate()
{
    static QPointer<SurfaceIdleGate> gate;
    return gate;
}
}  // namespace

void SurfaceIdleGate::forget(const void* layer)
{
    if (SurfaceIdleGate* gate = sharedGate())
        gate->m_barred.remove(layer);
}

SurfaceIdleGate& SurfaceIdleGate::shared()
{
    QPointer<SurfaceIdleGate>& gate = sharedGate();
    if (!gate) {
        gate = new SurfaceIdleGate(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(gate);
    }
    return *gate;
}

SurfaceIdleGate::SurfaceIdleGate(QObject* parent) : QObject(parent)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(defaultPause);
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, this, [this] {
        if (m_unpainted.isEmpty())
            resume();
    });
    // A window the others cover whole may not paint until it is uncovered.
    m_paintDeadline.setSingleShot(true);
    m_paintDeadline.setInterval(longestWaitForPaint);
    connect(&m_paintDeadline, &QTimer::timeout, this, [this] {
        m_unpainted.clear();
        if (!m_rest.isActive())
            resume();
    });
}

void SurfaceIdleGate::keyArrived()
{
    m_pause.start();
}

bool SurfaceIdleGate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Timer)
        return false;
    // Only timers the layer made as objects of their own, its idle timer among them; any other held with it only
    // waits for the same pause.
    const QObject* owner = watched->parent();
    if (!owner || !owner->inherits(kSurfaceLayerClass) || !watched->inherits("QTimer"))
        return false;
    auto* timer = static_cast<QTimer*>(watched);
    if (const auto barred = m_barred.find(static_cast<const void*>(owner)); barred != m_barred.end()) {
        // The surface's own idle state stays on: the timer is started again once its work is allowed.
        timer->stop();
        *barred = timer;
        return true;
    }
    m_unpainted.removeIf([](const QPointer<const QWidget>& each) { return !each || !each->isVisible(); });
    if (m_pause.isActive())
        return true;
    if (m_rest.isActive() || !m_unpainted.isEmpty()) {
        hold(timer);
        return true;
    }
    watch(timer);
    m_sliceStart = m_clock();
    return false;
}

void SurfaceIdleGate::setIdleWorkAllowed(const void* layer, bool allowed)
{
    if (!allowed) {
        if (!m_barred.contains(layer))
            m_barred.insert(layer, {});
        return;
    }
    const auto barred = m_barred.find(layer);
    if (barred == m_barred.end())
        return;
    const QPointer<QTimer> timer = *barred;
    m_barred.erase(barred);
    if (timer)
        timer->start();
}

void SurfaceIdleGate::surfaceShown(const QWidget* surface)
{
    if (m_unpainted.isEmpty())
        m_paintDeadline.start();
    m_unpainted.append(surface);
}

void SurfaceIdleGate::surfacePainted(const QWidget* surface)
{
    m_unpainted.removeIf([surface](const QPointer<const QWidget>& each) { return !each || each == surface; });
    if (m_unpainted.isEmpty()) {
        m_paintDeadline.stop();
        if (!m_rest.isActive())
            resume();
    }
}

void SurfaceIdleGate::watch(QTimer* timer)
{
    m_watched.removeIf([](const QPointer<QTimer>& each) { return each.isNull(); });
    if (m_watched.contains(timer))
        return;
    m_watched.append(timer);
    // Connected after the surface's own slot: it runs once the slice has been made.
    connect(timer, &QTimer::timeout, this, &SurfaceIdleGate::sliceEnded);
}

void SurfaceIdleGate::sliceEnded()
{
    if (!m_sliceStart)
        return;
    m_worked += m_clock() - *std::exchange(m_sliceStart, std::nullopt);
    if (m_worked < workBudget)
        return;
    const auto rest = std::min<SteadyClock::duration>(std::exchange(m_worked, {}), longestRest);
    for (const QPointer<QTimer>& timer : std::as_const(m_watched))
        if (timer)
            hold(timer);
    m_rest.start(std::chrono::ceil<std::chrono::milliseconds>(rest));
}

void SurfaceIdleGate::hold(QTimer* timer)
{
    // Only a running timer is started again: one the surface stopped has no work left.
    if (!timer->isActive())
        return;
    timer->stop();
    m_held.append(timer);
}

void SurfaceIdleGate::resume()
{
    for (const QPointer<QTimer>& timer : std::exchange(m_held, {}))
        if (timer)
            timer->start();
}

}  // namespace qv::notesapp

#include "moc_SurfaceIdleGate.cpp"
