#pragma once

#include <chrono>

#include "QuorvelleCore/Foundation/FunctionRef.h"

namespace qv::test {

/// Runs the event loop until `done` holds; false when `bound` passes first. The bound only limits how long a
/// failing test waits: it is generous because a loaded two-core machine running several display suites at once takes
/// many seconds to start a program or map a window. The loop sleeps until an event comes, so that a waiting test
/// leaves the core to the programs it waits for (four spinning tests starved them on two cores); a short timer,
/// growing to 16 ms, wakes it for a condition no event of this thread announces. Out of line, and the condition taken
/// by reference: a std::function made a dozen functions to compile for each of the thousands of lambdas handed to it.
bool waitUntil(FunctionRef<bool()> done, std::chrono::milliseconds bound = std::chrono::seconds(60));

/// `f` run on a thread of its own and waited for, without the event loop.
void runOnOwnThread(FunctionRef<void()> f);

}  // namespace qv::test
