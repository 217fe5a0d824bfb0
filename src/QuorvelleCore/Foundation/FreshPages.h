#pragma once

#include <cstddef>

namespace qv {

/// Has the kernel back a large block that was allocated but not yet touched, from a few threads at once, before
/// a single thread fills it. On a virtual machine the first touch of fresh memory can cost far more than writing it
/// (96 MB took from a few dozen milliseconds to over a second from one thread; a few threads share that out where
/// the host lets them). Where huge pages are given only on request, the block asks for them: one fault then backs
/// 2 MB instead of 4 kB. Blocks under `minimumBytes` are left to fault as they are written. The contents stay as
/// they were.
void populateFreshPages(void* data, std::size_t bytes, std::size_t minimumBytes = std::size_t(16) << 20);

}  // namespace qv
