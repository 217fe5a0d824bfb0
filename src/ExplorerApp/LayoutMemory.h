#pragma once

#include <cstddef>
#include <memory>

#include <QtGlobal>

namespace qv::explorerapp {

/// Room on the window thread's heap for the details table's layout of a big listing, its pages touched on another
/// thread beforehand. Qt lays out every row of the table in memory of its own, and the first touch of each page
/// traps into the kernel: where that is dear (in some virtual machines a page costs tens of microseconds), 200,000
/// rows held the window's thread for tens of milliseconds on the faults alone. Released on the window's thread just
/// before the layout, the block is where the layout's memory comes from: the allocator is told once to keep blocks
/// of this size on its heap rather than handing them back to the system.
class LayoutMemory {
public:
    /// Allocates on the calling thread, which must be the one that lays out the table; none for a listing small
    /// enough that its layout's faults do not matter.
    static std::unique_ptr<LayoutMemory> forRows(qsizetype rows);
    ~LayoutMemory();
    LayoutMemory(const LayoutMemory&) = delete;
    LayoutMemory& operator=(const LayoutMemory&) = delete;

    /// Touches every page. Any thread, before the block is released.
    void touch();
    std::size_t size() const { return m_bytes; }

private:
    explicit LayoutMemory(std::size_t bytes);

    std::unique_ptr<char[]> m_block;
    std::size_t m_bytes = 0;
};

}  // namespace qv::explorerapp
