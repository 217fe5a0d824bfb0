#include "WindowKit/EventSuppression.h"

#include <algorithm>

namespace qv::windowkit {

void EventSuppression::begin()
{
    ++count;
}

void EventSuppression::end()
{
    count = std::max(0, count - 1);
}

bool EventSuppression::isSuppressing() const
{
    return count > 0;
}

}  // namespace qv::windowkit
