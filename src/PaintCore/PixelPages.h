#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::paint {

/// Memory for large pixel work (undo captures, a stroke's coverage), taken from runs of huge pages that the process
/// keeps mapped between operations: a first operation faults its pages in as huge pages (one fault and one clearing
/// per 2 MiB instead of per 4 KiB), later ones find them mapped already. Up to 128 MiB stay idle; more goes back to
/// the kernel. A block is move-only and gives its pages back when it goes. Any thread.
class PixelPages final {
public:
    /// Below this, the heap serves better: a huge page would mostly stay unused.
    static constexpr size_t threshold = size_t(1) << 20;

    PixelPages() = default;
    /// At least `bytes` (rounded up to whole huge pages), zeroed when asked: pages never handed out are zero already,
    /// so only reused ones are cleared. Throws std::bad_alloc when no memory can be mapped.
    PixelPages(size_t bytes, bool zeroed);
    ~PixelPages();
    PixelPages(PixelPages&& other) noexcept;
    PixelPages& operator=(PixelPages&& other) noexcept;
    PixelPages(const PixelPages&) = delete;
    PixelPages& operator=(const PixelPages&) = delete;

    std::uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

    /// Gives the whole huge pages past the first `keep` bytes back as idle, for a block kept long that turned out
    /// mostly unused: later blocks take them without new faults. The block then ends where they began.
    void releaseBeyond(size_t keep);

    /// Gives every idle run back to the kernel.
    static void releaseIdle();

private:
    std::uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace qv::paint
