#include "QuorvelleCore/Foundation/IoPool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QDeadlineTimer>

namespace qv {

QThreadPool& ioThreadPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // intentionally leaked: jobs may still finish during static destruction
        p->setObjectName(QStringLiteral("qv-io"));
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

int finishPoolJobsBeforeExit(int status, std::chrono::milliseconds grace)
{
    ioThreadPool().clear();
    QThreadPool::globalInstance()->clear();
    const QDeadlineTimer deadline(grace);
    const auto left = [&deadline] { return int(std::min<qint64>(deadline.remainingTime(), 600'000)); };
    if (!ioThreadPool().waitForDone(left()) || !QThreadPool::globalInstance()->waitForDone(left())) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

}  // namespace qv
