#include "PhonesCore/PhoneError.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::phonescore {

qint64 errorCode(PhoneError error)
{
    const auto& entries = EnumTraits<PhoneError>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == error)
            return qint64(i);
    return errorCode(PhoneError::unknown);
}

std::optional<PhoneError> phoneErrorFromCode(qint64 code)
{
    const auto& entries = EnumTraits<PhoneError>::entries;
    if (code < 0 || code >= qint64(entries.size()))
        return std::nullopt;
    return entries[std::size_t(code)].value;
}

QString messageKey(PhoneError error)
{
    return QStringLiteral("phones.error.") + rawString(error);
}

QString localizedMessage(PhoneError error, const MessageLookup& lookup)
{
    const QString key = messageKey(error);
    return lookup ? lookup(key) : L::string(key);
}

SuiteError nsError(PhoneError error, const MessageLookup& lookup)
{
    return SuiteError{QString::fromLatin1(kPhoneErrorDomain), errorCode(error), localizedMessage(error, lookup)};
}

std::optional<PhoneError> phoneErrorFromSuiteError(const SuiteError& error)
{
    if (error.domain != QLatin1StringView(kPhoneErrorDomain))
        return std::nullopt;
    return phoneErrorFromCode(error.code);
}

PhoneError phoneErrorFromPTPResponse(quint16 responseCode)
{
    switch (responseCode) {
    case 0x2005:  // Operation Not Supported
        return PhoneError::unsupported;
    case 0x2009:  // Invalid ObjectHandle
        return PhoneError::notFound;
    case 0x200C:  // Store Full
        return PhoneError::noSpace;
    case 0x2013:  // Store Not Available
        return PhoneError::locked;
    case 0x2019:  // Device Busy
        return PhoneError::busy;
    default:
        return PhoneError::unknown;
    }
}

PhoneError phoneErrorFromImageCapture(qint64 code)
{
    switch (code) {
    case -9958:
    case -9921:
    case -9902:
    case -9901:
        return PhoneError::disconnected;
    case -9954:
        return PhoneError::busy;
    case -9943:
        return PhoneError::locked;
    case -21450:
        return PhoneError::notFound;
    default:
        return PhoneError::unknown;
    }
}

}  // namespace qv::phonescore
