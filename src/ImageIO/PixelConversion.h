#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QtGlobal>

namespace qv::image::pixelconversion {

/// A premultiplied alpha-last RGBA image (rows `stride` bytes apart) as tightly packed straight-alpha bytes:
/// colours unchanged at alpha 255, zero at alpha 0, else min(255, ⌊(v × 255 + ⌊a / 2⌋) / a⌋).
std::vector<std::uint8_t> straightFromPremultiplied(const std::uint8_t* rows, qint64 width, qint64 height,
                                                    qint64 stride);
/// Straight bytes premultiplied: ⌊(v × a + 127) / 255⌋, exact at alpha 255, all zero at alpha 0.
std::vector<std::uint8_t> premultiplied(std::span<const std::uint8_t> straight);
/// Straight bytes composited over white, alpha 255 everywhere.
std::vector<std::uint8_t> flattenedOverWhite(std::span<const std::uint8_t> straight);
/// The same two conversions in place, for a buffer that is the caller's own.
void premultiply(std::span<std::uint8_t> straight);
void flattenOverWhite(std::span<std::uint8_t> straight);

}  // namespace qv::image::pixelconversion
