#include "QuorvelleCore/Modules/ModuleKind.h"

namespace qv {

QString sectionTitleKey(ModuleKind kind)
{
    return kind == ModuleKind::builtIn ? QStringLiteral("prefs.modules.title")
                                       : QStringLiteral("prefs.satellites.title");
}

}  // namespace qv
