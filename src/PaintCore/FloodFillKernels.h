#pragma once

#include <cstdint>

#include <QtGlobal>

// The flood fill sweep's loops over pixels, in the widest instructions the processor has, with the baseline ones
// (SSE2 on x86-64, plain code elsewhere) beside them.
namespace qv::paint::FloodFillKernels {

enum class Instructions { widest, baseline };

/// Which set the loops use from now on (the widest by default); tests run both.
void use(Instructions instructions);

/// Bit x % 64 of word x / 64 of `mask` is set where pixel x of the row of `w` pixels holds `word`; bits past the
/// row's end stay clear. With `fillWord`, those pixels become *fillWord in the same pass, while the row is at hand.
/// Returns whether the mask equals `previous` (which may be null: then false).
bool markRow(std::uint8_t* row, qint64 w, std::uint32_t word, std::uint64_t* mask, const std::uint64_t* previous,
             const std::uint32_t* fillWord);

/// The pixels of rows top … bottom − 1 of a canvas `w` pixels wide whose bit is set in `mask` become `word`. Bits
/// past the row's end stand for no pixel.
void fillMasked(std::uint8_t* bytes, qint64 w, qint64 top, qint64 bottom, const std::uint64_t* mask,
                std::uint32_t word);

}  // namespace qv::paint::FloodFillKernels
