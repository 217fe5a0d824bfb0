#pragma once

#include <optional>

#include "Platform/Expected.h"

namespace qv::handsetprovider {

/// An error as the extension hands it to the file-system layer: a File Provider or Cocoa error; for an item that
/// does not exist, also the item it names.
struct ProviderError {
    qv::SuiteError error;
    /// The identifier of the item that does not exist, when the error says so of one.
    std::optional<QString> nonExistentItem;

    friend bool operator==(const ProviderError&, const ProviderError&) = default;
};

/// Turns an error from an agent reply into one the system understands; errors of the agent's own domain never leave
/// the extension.
namespace FileProviderErrors {

inline constexpr qint64 filenameCollision = -1001;
inline constexpr qint64 syncAnchorExpired = -1002;
inline constexpr qint64 insufficientQuota = -1003;
inline constexpr qint64 serverUnreachable = -1004;
inline constexpr qint64 noSuchItem = -1005;

inline constexpr qint64 fileReadUnknown = 256;
inline constexpr qint64 fileWriteInvalidFileName = 642;
inline constexpr qint64 featureUnsupported = 3328;

QString fileProviderDomain();
QString cocoaDomain();

/// A File Provider error with the message as its description (none when empty).
qv::SuiteError fileProvider(qint64 code, const QString& message = {});
qv::SuiteError cocoa(qint64 code, const QString& message = {});

/// File Provider and Cocoa errors pass unchanged; other domains become fileReadUnknown; the phones domain's codes
/// map by meaning, the agent's message kept. `item` is the identifier the request was about, when there is one.
ProviderError translate(const qv::SuiteError& error, const std::optional<QString>& item);

}  // namespace FileProviderErrors

}  // namespace qv::handsetprovider
