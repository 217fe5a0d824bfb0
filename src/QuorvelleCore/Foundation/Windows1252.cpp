#include "QuorvelleCore/Foundation/Windows1252.h"

namespace qv::Windows1252 {

namespace {

constexpr std::array<char16_t, 32> kHighControls{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',  // 80-87
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',  // 88-8F
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',  // 90-97
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',  // 98-9F
};

constexpr std::array<char16_t, 256> makeScalars()
{
    std::array<char16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char16_t(b);
    return table;
}

constexpr std::array<char16_t, 256> kScalars = makeScalars();

// Every character of the table lies below U+2200, so the reverse map is a flat array.
constexpr char32_t kReverseSize = 0x2200;

struct Reverse {
    std::array<short, kReverseSize> bytes{};
    constexpr Reverse()
    {
        for (auto& b : bytes)
            b = -1;
        for (unsigned b = 0; b < 256; ++b)
            bytes[kScalars[b]] = short(b);
    }
};

constexpr Reverse kReverse{};

}  // namespace

const std::array<char16_t, 256>& scalars()
{
    return kScalars;
}

std::optional<unsigned char> byte(char32_t scalar)
{
    if (scalar >= kReverseSize || kReverse.bytes[scalar] < 0)
        return std::nullopt;
    return static_cast<unsigned char>(kReverse.bytes[scalar]);
}

bool isUnassigned(unsigned char b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

}  // namespace qv::Windows1252
