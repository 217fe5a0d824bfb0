#pragma once

#include <QString>

namespace qv::notes::NotesRecentFiles {

/// The preferences key of the editor's recent-files list (the core's RecentFiles format).
inline const QString key = QStringLiteral("notes.recentFiles");

}  // namespace qv::notes::NotesRecentFiles
