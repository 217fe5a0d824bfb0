#include "QuorvelleCore/Foundation/SecureRandom.h"

#include <cerrno>

#include <sys/random.h>

namespace qv {

bool secureRandomBytes(std::span<std::byte> out)
{
    size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += size_t(got);
    }
    return true;
}

}  // namespace qv
