#include "ExplorerCore/PathClipboard.h"

#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

QString PathClipboard::text(const QStringList& paths)
{
    QStringList lines;
    lines.reserve(paths.size());
    for (const QString& path : paths) {
        QString quoted = FilePath::normalize(path);
        quoted.replace(u'\'', QStringLiteral("'\\''"));
        lines << u'\'' + quoted + u'\'';
    }
    return lines.join(u'\n');
}

}  // namespace qv::explorer
