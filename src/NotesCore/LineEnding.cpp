#include "NotesCore/LineEnding.h"

namespace qv::notes {

QString endingString(LineEnding ending)
{
    switch (ending) {
    case LineEnding::lf:
        return QStringLiteral("\n");
    case LineEnding::crlf:
        return QStringLiteral("\r\n");
    case LineEnding::cr:
        return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

}  // namespace qv::notes
