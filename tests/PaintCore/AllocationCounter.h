#pragma once

#include <cstdint>

namespace qv::paint::test {

/// Heap bytes handed out through operator new in this test program (the suite replaces the global operators).
/// Qt containers allocate with malloc and are not counted; the paint library keeps its buffers in std::vector.
std::int64_t currentHeapBytes();

/// Measures the highest heap use above the starting level while alive.
class PeakHeapScope final {
public:
    PeakHeapScope();
    /// Peak bytes above the level at construction.
    std::int64_t peak() const;
    /// Bytes still held above the level at construction.
    std::int64_t retained() const;

private:
    std::int64_t m_start;
};

}  // namespace qv::paint::test
