#include "Clipboard/RetentionPolicy.h"

namespace qv::clipboard {

std::optional<qint64> interval(RetentionPolicy policy)
{
    switch (policy) {
    case RetentionPolicy::fiveMinutes:
        return 300;
    case RetentionPolicy::fifteenMinutes:
        return 900;
    case RetentionPolicy::oneHour:
        return 3600;
    case RetentionPolicy::threeHours:
        return 10800;
    case RetentionPolicy::oneDay:
        return 86400;
    case RetentionPolicy::untilQuit:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qv::clipboard
