#include "NotesCore/FindMenuShortcuts.h"

namespace qv::notes::FindMenuShortcuts {

ReplaceShortcut replace(bool primaryContainsCommand)
{
    if (primaryContainsCommand)
        return {QStringLiteral("f"), true};
    return {QStringLiteral("h"), false};
}

}  // namespace qv::notes::FindMenuShortcuts
