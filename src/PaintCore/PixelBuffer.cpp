#include "PaintCore/PixelBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace qv::paint {

std::optional<PixelBuffer> PixelBuffer::uninitialized(std::size_t size)
{
    PixelBuffer buffer;
    if (size == 0)
        return buffer;
    auto* block = static_cast<std::uint8_t*>(std::malloc(size));
    if (!block)
        return std::nullopt;
    buffer.m_block = block;
    buffer.m_blockSize = size;
    return buffer;
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
{
    if (!other.m_block) {
        m_vector = other.m_vector;
        return;
    }
    auto* block = static_cast<std::uint8_t*>(std::malloc(other.m_blockSize));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, other.m_block, other.m_blockSize);
    m_block = block;
    m_blockSize = other.m_blockSize;
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other)
{
    if (this != &other)
        *this = PixelBuffer(other);
    return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : m_vector(std::move(other.m_vector)), m_block(std::exchange(other.m_block, nullptr)),
      m_blockSize(std::exchange(other.m_blockSize, 0))
{
    other.m_vector.clear();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept
{
    if (this != &other) {
        clear();
        m_vector = std::move(other.m_vector);
        other.m_vector.clear();
        m_block = std::exchange(other.m_block, nullptr);
        m_blockSize = std::exchange(other.m_blockSize, 0);
    }
    return *this;
}

PixelBuffer::~PixelBuffer()
{
    std::free(m_block);
}

void PixelBuffer::clear() noexcept
{
    std::free(std::exchange(m_block, nullptr));
    m_blockSize = 0;
    std::vector<std::uint8_t>().swap(m_vector);
}

bool PixelBuffer::operator==(const PixelBuffer& other) const
{
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool operator==(const PixelBuffer& buffer, const std::vector<std::uint8_t>& bytes)
{
    return buffer.size() == bytes.size() && std::equal(buffer.begin(), buffer.end(), bytes.begin());
}

}  // namespace qv::paint
