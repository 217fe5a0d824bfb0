#pragma once

#include <cstddef>

namespace qv {

/// Keeps the next `bytes` of the calling thread's heap backed by memory before the thread reaches them, the pages
/// brought in on a worker. A table that grows by copying itself into a larger block takes that block from the top of
/// the heap, fresh pages the thread then faults in one by one as it writes them; on a virtual machine a fresh page
/// cost some 50 µs there, and a few tables of a long text growing in one part held the window's thread for 70 ms.
/// Blocks under 32 MB come from the heap from the first call on, where a freed one stays backed for the next, rather
/// than from mappings of their own that are fresh every time. Cheap when the bytes ahead are backed already; the
/// contents of the heap stay as they were.
void keepHeapAhead(std::size_t bytes);

}  // namespace qv
