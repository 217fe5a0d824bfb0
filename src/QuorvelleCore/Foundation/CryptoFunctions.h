#pragma once

#include <cstddef>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace qv::crypto {

/// The few libcrypto functions the suite hashes with, opened at the first hash: linked, the library is mapped,
/// relocated and initialised (a megabyte and a half resident) in every program at start, and most starts never hash.
struct Functions {
    decltype(&EVP_MD_CTX_new) mdContextNew;
    decltype(&EVP_MD_CTX_free) mdContextFree;
    decltype(&EVP_DigestInit_ex) digestInit;
    decltype(&EVP_DigestUpdate) digestUpdate;
    decltype(&EVP_DigestFinal_ex) digestFinal;
    decltype(&EVP_sha256) sha256;
    decltype(&HMAC) hmac;
};

/// Null when libcrypto cannot be opened or lacks one of them (warned once); the callers then hash with Qt's own
/// SHA-256, which gives the same digests, only slower.
const Functions* functions();

/// Whether the `count` bytes at `a` and `b` are the same, in a time that does not depend on where they differ (for
/// keys and codes an attacker may guess at byte by byte).
bool sameBytes(const void* a, const void* b, size_t count);

}  // namespace qv::crypto
