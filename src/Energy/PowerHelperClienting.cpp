#include "Energy/PowerHelperClienting.h"

namespace qv::energy {

PowerHelperClienting::~PowerHelperClienting() = default;

std::chrono::milliseconds ReconnectBackoff::next()
{
    const auto last = qint64(delays.size()) - 1;
    const auto index = attempt < 0 ? 0 : (attempt > last ? last : attempt);
    if (attempt < std::numeric_limits<qint64>::max())
        ++attempt;
    return delays[size_t(index)];
}

std::chrono::milliseconds renewalInterval(const powerhelper::KeepAwakeRequest& request)
{
    return std::chrono::milliseconds(request.leaseSeconds() * 1000 / 3);
}

}  // namespace qv::energy

#include "moc_PowerHelperClienting.cpp"
