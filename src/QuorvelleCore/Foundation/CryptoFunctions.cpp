#include "QuorvelleCore/Foundation/CryptoFunctions.h"

#include <optional>

#include "Platform/LazyLibrary.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::crypto {

const Functions* functions()
{
    static const std::optional<Functions> table = LazyLibrary::functions<Functions>(
        "libcrypto.so.3", lcSecurity(), "SHA-256 falls back to Qt's own:",
        std::tuple{std::pair{"EVP_MD_CTX_new", &Functions::mdContextNew},
                   std::pair{"EVP_MD_CTX_free", &Functions::mdContextFree},
                   std::pair{"EVP_DigestInit_ex", &Functions::digestInit},
                   std::pair{"EVP_DigestUpdate", &Functions::digestUpdate},
                   std::pair{"EVP_DigestFinal_ex", &Functions::digestFinal},
                   std::pair{"EVP_sha256", &Functions::sha256}, std::pair{"HMAC", &Functions::hmac}});
    return table ? &*table : nullptr;
}

bool sameBytes(const void* a, const void* b, size_t count)
{
    const auto* x = static_cast<const volatile unsigned char*>(a);
    const auto* y = static_cast<const volatile unsigned char*>(b);
    unsigned char differ = 0;
    for (size_t i = 0; i < count; ++i)
        differ |= x[i] ^ y[i];
    return differ == 0;
}

}  // namespace qv::crypto
