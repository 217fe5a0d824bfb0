#include "ExplorerCore/OperationError.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>

namespace qv::explorer {

namespace {

template <class E>
std::optional<E> caseOfCode(qint64 code)
{
    const auto& entries = EnumTraits<E>::entries;
    if (code < 0 || code >= qint64(entries.size()))
        return std::nullopt;
    return entries[std::size_t(code)].value;
}

/// How many links of an error chain `mapped` reads.
constexpr int kMappedDepthLimit = 4096;

template <class E>
qint64 caseNumber(E value)
{
    const auto& entries = EnumTraits<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value)
            return qint64(i);
    return 0;
}

std::optional<OperationError> cocoaCase(qint64 code)
{
    switch (code) {
    case 4:
    case 260:
        return OperationError::sourceDisappeared;
    case 257:
    case 513:
    case 642:
        return OperationError::permissionDenied;
    case 516:
        return OperationError::destinationExists;
    case 640:
        return OperationError::outOfSpace;
    case 3072:
        return OperationError::cancelled;
    case 3328:
        return OperationError::trashUnavailable;
    default:
        return std::nullopt;
    }
}

// Keyed by the symbolic constants: Linux numbers EDQUOT and ECANCELED differently from the system the table
// was first written for.
std::optional<OperationError> posixCase(qint64 code)
{
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    switch (int(code)) {
    case EPERM:
    case EACCES:
    case EROFS:
        return OperationError::permissionDenied;
    case ENOENT:
        return OperationError::sourceDisappeared;
    case EEXIST:
        return OperationError::destinationExists;
    case EFBIG:
    case ENOSPC:
    case EDQUOT:
        return OperationError::outOfSpace;
    case ECANCELED:
        return OperationError::cancelled;
    case ENAMETOOLONG:
        return OperationError::nameTooLong;
    case EHOSTDOWN:
    case ENOTCONN:
        return OperationError::deviceDisconnected;
    default:
        return std::nullopt;
    }
}

std::optional<OperationError> ownCase(const SuiteError& e)
{
    if (e.domain == QLatin1StringView(kOperationErrorDomain)) {
        if (const auto op = caseOfCode<OperationError>(e.code))
            return mapped(*op);
    } else if (e.domain == QLatin1StringView(kFileSystemErrorDomain)) {
        if (const auto fs = caseOfCode<FileSystemError>(e.code))
            return mapped(*fs);
    } else if (e.domain == QLatin1StringView(kCancelledDomain)) {
        return mapped(Cancelled{});
    } else if (e.domain == QLatin1StringView(kCocoaErrorDomain)) {
        return cocoaCase(e.code);
    } else if (e.domain == QLatin1StringView(kPosixErrorDomain)) {
        return posixCase(e.code);
    }
    return std::nullopt;
}

}  // namespace

SuiteError posixError(qint64 errnoValue, std::shared_ptr<const SuiteError> underlying)
{
    const bool fits = errnoValue >= 0 && errnoValue <= std::numeric_limits<int>::max();
    return SuiteError{QString::fromLatin1(kPosixErrorDomain), errnoValue,
                      fits ? qt_error_string(int(errnoValue)) : QString(), std::move(underlying)};
}

SuiteError cocoaError(qint64 code, std::shared_ptr<const SuiteError> underlying)
{
    return SuiteError{QString::fromLatin1(kCocoaErrorDomain), code, {}, std::move(underlying)};
}

SuiteError asSuiteError(OperationError error)
{
    return SuiteError{QString::fromLatin1(kOperationErrorDomain), caseNumber(error), rawString(error)};
}

SuiteError asSuiteError(FileSystemError error)
{
    return SuiteError{QString::fromLatin1(kFileSystemErrorDomain), caseNumber(error), rawString(error)};
}

SuiteError asSuiteError(Cancelled)
{
    return SuiteError{QString::fromLatin1(kCancelledDomain), 0, QStringLiteral("cancelled")};
}

OperationError mapped(OperationError error)
{
    return error;
}

OperationError mapped(Cancelled)
{
    return OperationError::cancelled;
}

OperationError mapped(FileSystemError error)
{
    if (error == FileSystemError::nameTooLong)
        return OperationError::nameTooLong;
    return error == FileSystemError::permissionDenied ? OperationError::permissionDenied
                                                      : OperationError::sourceDisappeared;
}

OperationError mapped(const SuiteError& error)
{
    // A loop, not recursion: a chain may be long, and only an error that names itself ends it early. A chain that
    // comes back to an earlier link would loop for ever: past a bound no real chain reaches, it is `unknown`.
    const SuiteError* e = &error;
    for (int depth = 0; depth < kMappedDepthLimit; ++depth) {
        if (const auto found = ownCase(*e))
            return *found;
        if (!e->underlying || e->namesItself())
            return OperationError::unknown;
        e = e->underlying.get();
    }
    return OperationError::unknown;
}

}  // namespace qv::explorer
