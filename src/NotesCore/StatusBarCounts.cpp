#include "NotesCore/StatusBarCounts.h"

namespace qv::notes::StatusBarCounts {

QString key(const QString& key, qint64 count)
{
    return count == 1 ? key + QStringLiteral(".one") : key;
}

}  // namespace qv::notes::StatusBarCounts
