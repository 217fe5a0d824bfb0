#include "Common/WaitUntil.h"

#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace qv::test {

bool waitUntil(FunctionRef<bool()> done, std::chrono::milliseconds bound)
{
    QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void runOnOwnThread(FunctionRef<void()> f)
{
    std::thread([f] { f(); }).join();
}

}  // namespace qv::test
