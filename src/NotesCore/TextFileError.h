#pragma once

#include <variant>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::notes {

/// The editor's own refusals when reading or writing a text file.
enum class TextFileError { tooLarge, notRegularFile, unrepresentable, noDestination };

/// The localized message ("notes.error.textFile." keys); the size limit is given in MiB.
QString errorDescription(TextFileError error);

/// A failure of reading or writing a text file: one of the editor's refusals, or the system's own error
/// (domain "file", the errno value as code, a message naming the file).
using TextFileFailure = std::variant<TextFileError, SuiteError>;

QString localizedDescription(const TextFileFailure& failure);

/// Why a file could not be read, in the user's words and without its path (the caller names the file).
QString readFailureReason(const TextFileFailure& failure);
/// The reason given for a file that is no longer there.
QString missingFileReason();

}  // namespace qv::notes
