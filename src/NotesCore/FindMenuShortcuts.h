#pragma once

#include <QString>

namespace qv::notes::FindMenuShortcuts {

struct ReplaceShortcut {
    QString key;
    bool addsOption = false;
    bool operator==(const ReplaceShortcut&) const = default;
};

/// "f" with Option added when the primary modifier holds Command, else "h".
ReplaceShortcut replace(bool primaryContainsCommand);

}  // namespace qv::notes::FindMenuShortcuts
