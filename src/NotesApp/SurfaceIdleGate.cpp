#include "NotesApp/SurfaceIdleGate.h"

#include <QCoreApplication>
#include <QPointer>

namespace qv::notesapp {

namespace {
// The surface's platform layer, the owner of its idle timer (a class of the editing component's own).
constexpr const char* kSurfaceLayerClass = "QsciScintillaQt";
}  // namespace

SurfaceIdleGate& SurfaceIdleGate::shared()
{
    static QPointer<SurfaceIdleGate> gate;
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
}

void SurfaceIdleGate::keyArrived()
{
    m_pause.start();
}

bool SurfaceIdleGate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Timer || !m_pause.isActive())
        return false;
    // Only timers the layer made as objects of their own, its idle timer among them; any other held with it only
    // waits for the same pause.
    const QObject* owner = watched->parent();
    return owner && owner->inherits(kSurfaceLayerClass) && watched->inherits("QTimer");
}

}  // namespace qv::notesapp

#include "moc_SurfaceIdleGate.cpp"
