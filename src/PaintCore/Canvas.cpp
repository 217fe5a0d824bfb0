#include "PaintCore/Canvas.h"

#include <algorithm>
#include <limits>
#include <new>

#include "QuorvelleCore/Foundation/HugePages.h"

namespace qv::paint {

namespace {

// A canvas's buffer, not yet touched nor cleared (its first writer fills every byte): work that walks it a row at
// a time then finds each row without a page-table walk.
PixelBuffer untouchedPixels(size_t bytes)
{
    std::optional<PixelBuffer> pixels = PixelBuffer::uninitialized(bytes);
    if (!pixels)
        throw std::bad_alloc();
    qv::adviseHugePages(pixels->data(), bytes, 2);
    return std::move(*pixels);
}

}  // namespace

Canvas::Canvas(qint64 width, qint64 height, RGBA fill)
    : m_width(std::max<qint64>(1, width)), m_height(std::max<qint64>(1, height))
{
    const size_t bytes = size_t(m_width * m_height) * 4;
    m_bytes = untouchedPixels(bytes);
    this->fill(bounds(), fill);
}

Canvas::Canvas(qint64 width, qint64 height, PixelBuffer bytes)
    : m_width(width), m_height(height), m_bytes(std::move(bytes))
{
}

std::optional<Canvas> Canvas::fromBytes(qint64 width, qint64 height, std::vector<std::uint8_t> bytes)
{
    return fromBuffer(width, height, PixelBuffer(std::move(bytes)));
}

std::optional<Canvas> Canvas::fromBuffer(qint64 width, qint64 height, PixelBuffer bytes)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // Sizes from a file header may be absurd; their product must not wrap around.
    if (width > std::numeric_limits<qint64>::max() / 4 / height)
        return std::nullopt;
    if (qint64(bytes.size()) != width * height * 4)
        return std::nullopt;
    return Canvas(width, height, std::move(bytes));
}

Canvas::Canvas(Canvas&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)), m_height(std::exchange(other.m_height, 0)),
      m_bytes(std::move(other.m_bytes))
{
    other.m_bytes.clear();
}

Canvas& Canvas::operator=(Canvas&& other) noexcept
{
    if (this != &other) {
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_bytes = std::move(other.m_bytes);
        other.m_bytes.clear();
    }
    return *this;
}

std::optional<Canvas::Clip> Canvas::clip(const PixelRect& rect) const
{
    if (rect.isEmpty())
        return std::nullopt;
    const Clip c{std::max<qint64>(0, rect.x), std::max<qint64>(0, rect.y), std::min(m_width, rect.maxX()),
                 std::min(m_height, rect.maxY())};
    if (c.left >= c.right || c.top >= c.bottom)
        return std::nullopt;
    return c;
}

void Canvas::blend(qint64 x, qint64 y, RGBA color, int coverage)
{
    if (coverage <= 0 || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    setPixel(x, y, color.composited(pixel(x, y), coverage));
}

void Canvas::fill(const PixelRect& rect, RGBA color)
{
    const auto c = clip(rect);
    if (!c)
        return;
    const size_t rowBytes = size_t(c->right - c->left) * 4;
    std::uint8_t* first = m_bytes.data() + offset(c->left, c->top);
    for (size_t i = 0; i < rowBytes; i += 4)
        std::memcpy(first + i, &color, 4);
    for (qint64 y = c->top + 1; y < c->bottom; ++y)
        std::memcpy(m_bytes.data() + offset(c->left, y), first, rowBytes);
}

std::vector<RGBA> Canvas::copy(const PixelRect& rect) const
{
    const auto c = clip(rect);
    if (!c)
        return {};
    const qint64 w = c->right - c->left;
    std::vector<RGBA> out(size_t(w * (c->bottom - c->top)));
    for (qint64 y = c->top; y < c->bottom; ++y)
        std::memcpy(out.data() + (y - c->top) * w, m_bytes.data() + offset(c->left, y), size_t(w) * 4);
    return out;
}

std::vector<std::uint8_t> Canvas::copyBytes(const PixelRect& rect) const
{
    const auto c = clip(rect);
    if (!c)
        return {};
    std::vector<std::uint8_t> out(size_t((c->right - c->left) * (c->bottom - c->top)) * 4);
    copyBytes(rect, out);
    return out;
}

qint64 Canvas::copyBytes(const PixelRect& rect, std::span<std::uint8_t> buffer) const
{
    const auto c = clip(rect);
    if (!c || buffer.data() == nullptr)
        return 0;
    const qint64 rowBytes = (c->right - c->left) * 4;
    const qint64 rows = std::min(qint64(buffer.size()) / rowBytes, c->bottom - c->top);
    for (qint64 i = 0; i < rows; ++i)
        std::memcpy(buffer.data() + i * rowBytes, m_bytes.data() + offset(c->left, c->top + i), size_t(rowBytes));
    return rows * rowBytes;
}

void Canvas::paste(std::span<const RGBA> pixels, const PixelRect& at)
{
    if (at.isEmpty())
        return;
    const auto c = clip(at);
    const qint64 count = qint64(pixels.size());
    if (count >= at.width * at.height) {
        if (!c)
            return;
        const qint64 w = c->right - c->left;
        for (qint64 y = c->top; y < c->bottom; ++y) {
            const RGBA* source = pixels.data() + (y - at.y) * at.width + (c->left - at.x);
            std::memcpy(m_bytes.data() + offset(c->left, y), source, size_t(w) * 4);
        }
        return;
    }
    // A short block: walk it in order and stop at the first in-canvas position without an element.
    if (!c)
        return;
    for (qint64 y = c->top; y < c->bottom; ++y) {
        const qint64 rowStart = (y - at.y) * at.width;
        const qint64 first = rowStart + (c->left - at.x);
        if (first >= count)
            return;
        const qint64 available = std::min(c->right - c->left, count - first);
        std::memcpy(m_bytes.data() + offset(c->left, y), pixels.data() + first, size_t(available) * 4);
        if (available < c->right - c->left)
            return;
    }
}

Canvas Canvas::clone() const
{
    PixelBuffer bytes = untouchedPixels(m_bytes.size());
    if (!m_bytes.empty())
        std::memcpy(bytes.data(), m_bytes.data(), m_bytes.size());
    return Canvas(m_width, m_height, std::move(bytes));
}

bool Canvas::snapshotEquals(const Canvas& other) const
{
    return m_width == other.m_width && m_height == other.m_height && m_bytes == other.m_bytes;
}

std::vector<std::uint8_t> Canvas::bytes(std::span<const RGBA> colors)
{
    std::vector<std::uint8_t> out(colors.size() * 4);
    if (!colors.empty())
        std::memcpy(out.data(), colors.data(), out.size());
    return out;
}

}  // namespace qv::paint
