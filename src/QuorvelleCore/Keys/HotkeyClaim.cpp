#include "QuorvelleCore/Keys/HotkeyClaim.h"

namespace qv {

HotkeyClaim::HotkeyClaim(QString owner, QString action, HotkeyBinding b, std::optional<QString> title)
    : ownerID(std::move(owner)), actionID(std::move(action)), binding(b)
{
    titleKey = title ? std::move(*title) : ownerID + QStringLiteral(".hotkey.") + actionID;
}

}  // namespace qv
