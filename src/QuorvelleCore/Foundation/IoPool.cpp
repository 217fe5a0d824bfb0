#include "QuorvelleCore/Foundation/IoPool.h"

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

}  // namespace qv
