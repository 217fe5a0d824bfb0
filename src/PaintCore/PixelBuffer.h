#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qv::paint {

/// The bytes of a picture: a std::vector handed in, or a block taken without being cleared, so that a large
/// picture's fresh pages are first touched by what writes its pixels, once, rather than by a clearing pass
/// before it. Copies are deep; a moved-from buffer is empty.
class PixelBuffer final {
public:
    PixelBuffer() = default;
    /// Adopts the vector's own storage, without copying.
    explicit PixelBuffer(std::vector<std::uint8_t> bytes) noexcept : m_vector(std::move(bytes)) {}
    /// `size` bytes whose contents are whatever the memory held; nothing when the memory cannot be had.
    static std::optional<PixelBuffer> uninitialized(std::size_t size);

    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    std::uint8_t* data() { return m_block ? m_block : m_vector.data(); }
    const std::uint8_t* data() const { return m_block ? m_block : m_vector.data(); }
    std::size_t size() const { return m_block ? m_blockSize : m_vector.size(); }
    bool empty() const { return size() == 0; }
    std::uint8_t* begin() { return data(); }
    std::uint8_t* end() { return data() + size(); }
    const std::uint8_t* begin() const { return data(); }
    const std::uint8_t* end() const { return data() + size(); }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data()[i]; }

    /// A copy as a vector.
    std::vector<std::uint8_t> toVector() const { return {begin(), end()}; }
    /// Gives the memory back; the buffer is empty after.
    void clear() noexcept;

    bool operator==(const PixelBuffer& other) const;
    friend bool operator==(const PixelBuffer& buffer, const std::vector<std::uint8_t>& bytes);

private:
    std::vector<std::uint8_t> m_vector;
    std::uint8_t* m_block = nullptr;
    std::size_t m_blockSize = 0;
};

}  // namespace qv::paint
