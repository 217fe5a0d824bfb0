#pragma once

#include <cstddef>
#include <span>

namespace qv {

/// Fills `out` from the kernel's random source (getrandom(2), which blocks only until the source is seeded after
/// boot); false when it fails, with `out` then not to be used. Keys and nonces come from here rather than from
/// OpenSSL, whose random generator loads its providers and configuration (megabytes) into a process that may never
/// sign anything.
[[nodiscard]] bool secureRandomBytes(std::span<std::byte> out);

}  // namespace qv
