#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace qv::image {

/// Has the kernel back a large block that was allocated but not yet touched, from a few threads at once, before
/// a single thread fills it. On a virtual machine the first touch of fresh memory can cost far more than writing it
/// (96 MB took from a few dozen milliseconds to over a second from one thread; a few threads share that out where
/// the host lets them). Blocks under `minimumBytes` are left to fault as they are written. The contents stay as
/// they were.
void populateFreshPages(void* data, std::size_t bytes, std::size_t minimumBytes = std::size_t(16) << 20);

/// The same begun on a few helper threads while one writer fills the block from its start, so that faulting the
/// pages and writing them overlap. Each slice is faulted in by a helper or by the writer, never by both at once:
/// before writing up to a byte the writer says so (`willWrite`), waiting for a helper still on a slice there and
/// taking the slices no helper began. Helpers stop and are joined by `finish` or when this goes, before the block
/// may go. Blocks under `minimumBytes` get no helpers.
class FreshPagesAhead final {
public:
    FreshPagesAhead(void* data, std::size_t bytes, std::size_t minimumBytes = std::size_t(16) << 20);
    ~FreshPagesAhead();
    FreshPagesAhead(const FreshPagesAhead&) = delete;
    FreshPagesAhead& operator=(const FreshPagesAhead&) = delete;

    /// The writer is about to write bytes [0, end).
    void willWrite(std::size_t end);
    void finish();

private:
    void help();

    std::uint8_t* m_first = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_slices = 0;
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_states;
    std::atomic<std::size_t> m_next{1};
    std::atomic<bool> m_stop{false};
    std::size_t m_writerSlices = 0;
    std::vector<std::jthread> m_helpers;
};

}  // namespace qv::image
