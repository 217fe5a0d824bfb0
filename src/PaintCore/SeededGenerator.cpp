#include "PaintCore/SeededGenerator.h"

namespace qv::paint {

std::uint64_t SeededGenerator::next()
{
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

qint64 SeededGenerator::uniform(qint64 r)
{
    const std::uint64_t n = std::uint64_t(2 * r + 1);
    unsigned __int128 m = static_cast<unsigned __int128>(next()) * n;
    if (std::uint64_t(m) < n) {
        const std::uint64_t t = (0 - n) % n;
        while (std::uint64_t(m) < t)
            m = static_cast<unsigned __int128>(next()) * n;
    }
    return qint64(std::uint64_t(m >> 64)) - r;
}

}  // namespace qv::paint
