#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QtGlobal>

#include "PaintCore/PixelPages.h"
#include "PaintCore/PixelRect.h"

namespace qv::paint {

/// Rectangles of a canvas in the order they came, a few bytes each: each one's corner as its offset from the corner
/// before it and its sides, as variable-length numbers. A fill's million small blocks, each near the last, take
/// about four bytes apiece, written once into chunks that never move (the large ones kept pages). Read front to
/// back only. Sides and corners must lie in 0 … 2^31 − 1, as a canvas's do. Main thread only, like its owner.
class PackedRects final {
public:
    PackedRects() = default;
    PackedRects(PackedRects&& other) noexcept { *this = std::move(other); }
    PackedRects& operator=(PackedRects&& other) noexcept;
    PackedRects(const PackedRects&) = delete;
    PackedRects& operator=(const PackedRects&) = delete;

    /// A rectangle that is not empty.
    void push_back(const PixelRect& r)
    {
        if (m_end - m_cursor < kLongest) [[unlikely]]
            grow();
        std::uint8_t* out = m_cursor;
        out = put(out, zigzag(r.x - m_lastX));
        out = put(out, zigzag(r.y - m_lastY));
        out = put(out, std::uint64_t(r.width - 1));
        out = put(out, std::uint64_t(r.height - 1));
        m_cursor = out;
        m_lastX = r.x;
        m_lastY = r.y;
        ++m_count;
        m_bounds = m_count == 1 ? r : united(m_bounds, r);
    }

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    /// The smallest rectangle holding them all; empty while there is none.
    PixelRect bounds() const { return m_bounds; }
    /// The bytes the rectangles take, without the chunks' unused ends.
    qint64 bytes() const;

    /// Calls `visit(PixelRect)` for every rectangle, in the order they came.
    template <class Visit>
    void forEach(Visit&& visit) const
    {
        qint64 x = 0, y = 0;
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            const std::uint8_t* in = m_chunks[c].bytes();
            const std::uint8_t* end = in + (c + 1 == m_chunks.size() ? size_t(m_cursor - in) : m_chunks[c].used);
            while (in < end) {
                std::uint64_t dx, dy, w, h;
                in = get(in, dx);
                in = get(in, dy);
                in = get(in, w);
                in = get(in, h);
                x += unzigzag(dx);
                y += unzigzag(dy);
                visit(PixelRect{x, y, qint64(w) + 1, qint64(h) + 1});
            }
        }
    }

    /// Gives the unused end of the last chunk back when most of it is unused.
    void shrinkToFit();

private:
    /// The longest a rectangle's record can be: four numbers of up to ten bytes.
    static constexpr std::ptrdiff_t kLongest = 40;

    struct Chunk {
        // Chunks up to 64 KiB from the heap, larger ones from kept pages.
        std::unique_ptr<std::uint8_t[]> heap;
        PixelPages pages;
        size_t capacity = 0;
        size_t used = 0;  // set when the next chunk starts
        std::uint8_t* bytes() const { return heap ? heap.get() : pages.data(); }
    };

    static std::uint64_t zigzag(qint64 v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }
    static qint64 unzigzag(std::uint64_t v) { return qint64(v >> 1) ^ -qint64(v & 1); }
    static std::uint8_t* put(std::uint8_t* out, std::uint64_t v)
    {
        while (v >= 0x80) {
            *out++ = std::uint8_t(v | 0x80);
            v >>= 7;
        }
        *out++ = std::uint8_t(v);
        return out;
    }
    static const std::uint8_t* get(const std::uint8_t* in, std::uint64_t& v)
    {
        v = *in & 0x7f;
        for (unsigned shift = 7; *in++ & 0x80; shift += 7)
            v |= std::uint64_t(*in & 0x7f) << shift;
        return in;
    }
    static PixelRect united(const PixelRect& a, const PixelRect& b)
    {
        const qint64 left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        return {left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top};
    }
    void grow();

    std::vector<Chunk> m_chunks;
    std::uint8_t* m_cursor = nullptr;
    std::uint8_t* m_end = nullptr;
    qint64 m_lastX = 0, m_lastY = 0;
    size_t m_count = 0;
    PixelRect m_bounds = PixelRect::empty;
};

}  // namespace qv::paint
