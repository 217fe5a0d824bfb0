#pragma once

#include <chrono>

#include "Common/WaitUntil.h"

namespace qv::test {

/// Runs the main loop until `done` holds, at most 5 s.
inline bool waitFor(qv::FunctionRef<bool()> done)
{
    return waitUntil(done, std::chrono::seconds(5));
}

}  // namespace qv::test
