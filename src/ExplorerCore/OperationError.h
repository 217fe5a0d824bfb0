#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <variant>

#include <QString>

#include "ExplorerCore/FileSystemError.h"
#include "QuorvelleCore/Foundation/Cancelled.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// The suite's one cancellation value, which the explorer's gateway and search report.
using qv::Cancelled;

/// The one error vocabulary of the explorer's file operations; the raw value is the case name.
enum class OperationError {
    cancelled,
    permissionDenied,
    outOfSpace,
    verificationFailed,
    destinationExists,
    invalidDestination,
    sourceDisappeared,
    trashUnavailable,
    toolUnavailable,
    deviceTransferFailed,
    unknown,
    /// A path longer than the system can name (deeper than PATH_MAX, or a name past 255 bytes): the item may well
    /// be there.
    nameTooLong,
    /// The phone or server that holds the item stopped answering (EHOSTDOWN from a phone's mount, ENOTCONN once its
    /// process is gone).
    deviceDisconnected,
    /// The destination will not take the item's name (a phone refuses bytes that are not text, control characters
    /// and a few signs).
    nameRefused,
};

/// What the listing and reading requirements of the gateway fail with.
using ReadFailure = std::variant<FileSystemError, Cancelled>;
/// What the changing requirements of the gateway fail with.
using ChangeFailure = std::variant<OperationError, Cancelled>;

/// The domains of the suite errors the classifier reads. The POSIX and Cocoa names are shared with the phones
/// code; the explorer's own values travel in an error chain under the last three, their case number as code.
inline constexpr char kPosixErrorDomain[] = "NSPOSIXErrorDomain";
inline constexpr char kCocoaErrorDomain[] = "NSCocoaErrorDomain";
inline constexpr char kOperationErrorDomain[] = "app.quorvelle.explorer.operation";
inline constexpr char kFileSystemErrorDomain[] = "app.quorvelle.explorer.fileSystem";
inline constexpr char kCancelledDomain[] = "app.quorvelle.cancelled";

/// A POSIX error of `errnoValue`, optionally caused by another error (a writer's own error of the same errno).
SuiteError posixError(qint64 errnoValue, std::shared_ptr<const SuiteError> underlying = {});
SuiteError cocoaError(qint64 code, std::shared_ptr<const SuiteError> underlying = {});
/// The explorer's values as links of an error chain.
SuiteError asSuiteError(OperationError error);
SuiteError asSuiteError(FileSystemError error);
SuiteError asSuiteError(Cancelled);

/// Classifies any failure; the first rule that applies wins: an OperationError stays as it is, a cancellation is
/// `cancelled`, a FileSystemError is `permissionDenied`, `nameTooLong` or `sourceDisappeared`, a Cocoa or POSIX code found in
/// its table gives its case (POSIX codes only within 32 bits), and otherwise the underlying error decides, unless
/// there is none or the error names itself: `unknown`.
OperationError mapped(OperationError error);
OperationError mapped(Cancelled);
OperationError mapped(FileSystemError error);
OperationError mapped(const SuiteError& error);
template <class... Ts>
OperationError mapped(const std::variant<Ts...>& error)
{
    return std::visit([](const auto& e) { return mapped(e); }, error);
}

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::OperationError> {
    using T = qv::explorer::OperationError;
    static constexpr std::array<EnumEntry<T, std::string_view>, 14> entries{{
        {T::cancelled, "cancelled"},
        {T::permissionDenied, "permissionDenied"},
        {T::outOfSpace, "outOfSpace"},
        {T::verificationFailed, "verificationFailed"},
        {T::destinationExists, "destinationExists"},
        {T::invalidDestination, "invalidDestination"},
        {T::sourceDisappeared, "sourceDisappeared"},
        {T::trashUnavailable, "trashUnavailable"},
        {T::toolUnavailable, "toolUnavailable"},
        {T::deviceTransferFailed, "deviceTransferFailed"},
        {T::unknown, "unknown"},
        {T::nameTooLong, "nameTooLong"},
        {T::deviceDisconnected, "deviceDisconnected"},
        {T::nameRefused, "nameRefused"},
    }};
};
