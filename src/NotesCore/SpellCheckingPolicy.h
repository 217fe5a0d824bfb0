#pragma once

#include <optional>
#include <set>

#include <QSet>
#include <QString>

#include "NotesCore/SpellCheckFileType.h"

namespace qv::notes {

class NotesSettings;

/// Whether spelling is checked in a tab: only prose, never source, configuration or data files. An untitled
/// document (no path) counts as a plain text file. Extensions compare in lower case.
namespace SpellCheckingPolicy {

/// Longest text (UTF-16 units) checked as a whole at once; longer ones are checked as they are edited.
inline constexpr qsizetype wholeDocumentCheckLimit = 1048576;

const QSet<QString>& excludedExtensions();

bool checksWholeDocument(qsizetype utf16Length);
bool isEligible(const QString& fileExtension);
bool isEligible(const std::optional<QString>& filePath);
/// None for an excluded extension; `other` for one that no type lists (also none at all).
std::optional<SpellCheckFileType> fileType(const QString& fileExtension);
std::optional<SpellCheckFileType> fileType(const std::optional<QString>& filePath);
bool isEligible(const QString& fileExtension, const std::set<SpellCheckFileType>& types);
bool isEligible(const std::optional<QString>& filePath, const std::set<SpellCheckFileType>& types);
bool isEnabled(const NotesSettings& settings, const std::optional<QString>& filePath);

}  // namespace SpellCheckingPolicy

}  // namespace qv::notes
