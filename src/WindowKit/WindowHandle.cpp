#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

size_t qHash(const WindowHandle& handle, size_t seed) noexcept
{
    return qHashMulti(seed, handle.id.has_value(), handle.id.value_or(0), handle.ownerPID, handle.axToken);
}

}  // namespace qv::windowkit
