#pragma once

#include <QString>

namespace qv::paint::PaintRecentFiles {

/// The preferences key of the paint program's recent-files list (the core's RecentFiles format).
inline const QString key = QStringLiteral("paint.recentFiles");

}  // namespace qv::paint::PaintRecentFiles
