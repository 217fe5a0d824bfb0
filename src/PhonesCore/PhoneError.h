#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include <QHashFunctions>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonescore {

/// The one error of every phone operation, whatever the transport. Its position in the table is the code that
/// crosses processes (0 to 9), and the phone file extension reads the code back by the same numbering, so cases
/// are only ever added at the end. Raw values are the case names.
enum class PhoneError {
    disconnected,
    locked,
    busy,
    noSpace,
    invalidName,
    nameCollision,
    unsupported,
    notFound,
    unknown,
    fileTooLarge,
};

/// The domain of a phone failure in its cross-process form.
inline constexpr char kPhoneErrorDomain[] = "app.quorvelle.phones";

/// The case's position in the table.
qint64 errorCode(PhoneError error);
/// The case of a code; none outside 0 to 9.
std::optional<PhoneError> phoneErrorFromCode(qint64 code);
/// "phones.error." and the case name.
QString messageKey(PhoneError error);

/// Looks a strings key up; an empty one means the suite's tables without a language (`qv::L::string`).
using MessageLookup = std::function<QString(const QString& key)>;

/// The text of the case's key, looked up now; the key itself when no table has it.
QString localizedMessage(PhoneError error, const MessageLookup& lookup = {});
/// The cross-process form: the phones domain, the case's code and, as the message, the localized description
/// looked up at the moment of the conversion. Nothing else: the case carries no payload.
SuiteError nsError(PhoneError error, const MessageLookup& lookup = {});
/// The case an error in the cross-process form stands for; none for another domain or a code outside the table.
std::optional<PhoneError> phoneErrorFromSuiteError(const SuiteError& error);

/// The case of a PTP response other than OK; a code outside the table is `unknown`.
PhoneError phoneErrorFromPTPResponse(quint16 responseCode);
/// The case of an image-capture framework error code; a code outside the table is `unknown`.
PhoneError phoneErrorFromImageCapture(qint64 code);

inline size_t qHash(PhoneError error, size_t seed = 0) noexcept
{
    return ::qHash(int(error), seed);
}

}  // namespace qv::phonescore

template <>
struct qv::EnumTraits<qv::phonescore::PhoneError> {
    using T = qv::phonescore::PhoneError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 10> entries{{
        {T::disconnected, "disconnected"},
        {T::locked, "locked"},
        {T::busy, "busy"},
        {T::noSpace, "noSpace"},
        {T::invalidName, "invalidName"},
        {T::nameCollision, "nameCollision"},
        {T::unsupported, "unsupported"},
        {T::notFound, "notFound"},
        {T::unknown, "unknown"},
        {T::fileTooLarge, "fileTooLarge"},
    }};
};
