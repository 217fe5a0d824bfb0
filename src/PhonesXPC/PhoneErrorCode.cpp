#include "PhonesXPC/PhoneErrorCode.h"

namespace qv::phonesxpc {

qint64 rawCode(PhoneErrorCode code)
{
    return qint64(code);
}

std::optional<PhoneErrorCode> phoneErrorCodeFromRaw(qint64 raw)
{
    const auto& entries = qv::EnumTraits<PhoneErrorCode>::entries;
    // Compared as a 64-bit value before any cast: a code from the peer may be anything.
    if (raw < 0 || raw >= qint64(entries.size()))
        return std::nullopt;
    return entries[size_t(raw)].value;
}

QString phoneErrorCodeDomain()
{
    return QString::fromLatin1(kPhoneErrorCodeDomain.data(), qsizetype(kPhoneErrorCodeDomain.size()));
}

}  // namespace qv::phonesxpc
