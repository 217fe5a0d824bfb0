#pragma once

#include <cstddef>

namespace qv {

/// Asks for huge pages under the whole 2 MiB pages inside a large block that was allocated but not yet touched.
/// A buffer written once from end to end, or walked a row at a time, then costs one fault per 2 MiB instead of one
/// per 4 KiB, which on a busy machine costs more than the work itself. Blocks under `minimumHugePages` huge pages
/// are left alone: their first touches are cheap and a huge page would waste most of its memory. Advice only.
void adviseHugePages(void* data, std::size_t bytes, std::size_t minimumHugePages);

}  // namespace qv
