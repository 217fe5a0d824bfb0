#include "QuorvelleCore/Keys/ShortcutScope.h"

namespace qv {

QString titleKey(ShortcutScope scope)
{
    return QStringLiteral("prefs.general.shortcutScope.") + rawString(scope);
}

}  // namespace qv
