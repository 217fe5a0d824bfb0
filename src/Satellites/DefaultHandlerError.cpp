#include "Satellites/DefaultHandlerError.h"

namespace qv::satellites {

QString DefaultHandlerError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::notInstalled:
        return QStringLiteral("notInstalled");
    case Kind::unknownContentType:
        return QStringLiteral("unknownContentType");
    case Kind::refused:
        return QStringLiteral("refused");
    }
    return {};
}

}  // namespace qv::satellites
