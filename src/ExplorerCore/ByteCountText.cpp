#include "ExplorerCore/ByteCountText.h"

#include "QuorvelleCore/Foundation/ByteCount.h"

namespace qv::explorer {

QString ByteCountText::text(qint64 bytes, const QLocale& locale)
{
    return fileSizeText(bytes, locale);
}

}  // namespace qv::explorer
