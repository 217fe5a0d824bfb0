#pragma once

namespace qv {

/// How many processors the calling thread may run on: its affinity mask's count (a program started under
/// `taskset -c 6,7` has two however many the machine has), at least 1. Where the mask cannot be read, the
/// machine's count. For sizing a burst of helper threads that would otherwise share a few processors with the
/// window's thread.
unsigned usableProcessorCount();

}  // namespace qv
