#include "ExplorerCore/NameError.h"

namespace qv::explorer {

QString messageKey(NameError error)
{
    return QStringLiteral("explorer.name.error.") + rawString(error);
}

}  // namespace qv::explorer
