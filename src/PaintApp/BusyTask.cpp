#include "PaintApp/BusyTask.h"

namespace qv::paintapp {

BusyTask::BusyTask(QObject* parent) : QObject(parent) {}

void BusyTask::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished();
}

}  // namespace qv::paintapp

#include "moc_BusyTask.cpp"
