#pragma once

#include <QString>

namespace qv::notes::StatusBarCounts {

/// The key for a count: with ".one" appended for exactly 1, unchanged otherwise (0 included).
QString key(const QString& key, qint64 count);

}  // namespace qv::notes::StatusBarCounts
