#include "ExplorerCore/OperationProgress.h"

namespace qv::explorer {

double OperationProgress::fraction() const
{
    double q = 0;
    if (totalBytes > 0)
        q = double(completedBytes) / double(totalBytes);
    else if (totalItems > 0)
        q = double(completedItems) / double(totalItems);
    if (!(q > 0))
        return 0;
    return q > 1 ? 1 : q;
}

}  // namespace qv::explorer
