#include "QuorvelleCoreUI/OutsideMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace qv::OutsideMainQueue {

void perform(std::function<void()> work)
{
    // A posted event on the application object: every event loop of the main thread delivers it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace qv::OutsideMainQueue
