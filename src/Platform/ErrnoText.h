#pragma once

#include <cstring>

#include <QString>

namespace qv::platform {

/// The system's words for an errno value.
inline QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace qv::platform
