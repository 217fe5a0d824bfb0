#pragma once

#include <array>
#include <optional>

namespace qv::Windows1252 {

/// One character per byte value: the standard windows-1252 mapping, with the five bytes it leaves unassigned
/// (81, 8D, 8F, 90, 9D) taken as the C1 controls of the same value. All 256 are distinct, so any byte
/// sequence decodes and encodes back to itself.
const std::array<char16_t, 256>& scalars();

/// The byte of a character, when the table has it.
std::optional<unsigned char> byte(char32_t scalar);

/// Whether a byte is one of the five that windows-1252 leaves unassigned.
bool isUnassigned(unsigned char byte);

}  // namespace qv::Windows1252
