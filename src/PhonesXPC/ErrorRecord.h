#pragma once

#include <string_view>

#include <QCborMap>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phonesxpc {

/// The platform error domains of the contract's vocabulary, kept by name; they become errno only where a file
/// system answers.
inline constexpr std::string_view kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::string_view kFileProviderErrorDomain = "NSFileProviderErrorDomain";
/// The Cocoa domain's code of an operation the user cancelled (a cancelled thumbnail request).
inline constexpr qint64 kUserCancelledCode = 3072;

qv::SuiteError userCancelledError();

/// An error on the wire: {"domain": text, "code": integer, "description": text}; the message is the description.
/// The underlying chain does not cross.
QCborMap errorToCbor(const qv::SuiteError& error);
/// Refuses a missing or mistyped domain or code, or a mistyped description (a missing one is empty).
[[nodiscard]] qv::Expected<qv::SuiteError, QString> errorFromCbor(const QCborMap& map);

}  // namespace qv::phonesxpc
