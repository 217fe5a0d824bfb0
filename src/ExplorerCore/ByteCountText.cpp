#include "ExplorerCore/ByteCountText.h"

#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

QString ByteCountText::text(qint64 bytes, const QLocale& locale)
{
    if (bytes == 0)
        return L::string(QStringLiteral("explorer.bytes.zero"));
    return formatByteCount(bytes, ByteUnits{}, locale);
}

}  // namespace qv::explorer
