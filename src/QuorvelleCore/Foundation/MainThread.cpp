#include "QuorvelleCore/Foundation/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace qv {

bool isMainThread()
{
    // Without an application object nothing runs an event loop yet; treat the caller as the main thread.
    auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

}  // namespace qv
