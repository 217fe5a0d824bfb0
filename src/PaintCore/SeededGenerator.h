#pragma once

#include <cstdint>
#include <limits>

#include <QtGlobal>

namespace qv::paint {

/// A small deterministic random source (SplitMix64), so a tool made with a known seed sprays reproducibly.
/// Usable as a standard uniform random bit generator.
struct SeededGenerator {
    using result_type = std::uint64_t;

    std::uint64_t state = 0;

    std::uint64_t next();
    /// A uniform integer in −r ... r by multiply-and-reject on a 128-bit product.
    qint64 uniform(qint64 r);

    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return next(); }

    bool operator==(const SeededGenerator&) const = default;
};

}  // namespace qv::paint
