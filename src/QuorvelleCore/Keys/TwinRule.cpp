#include "QuorvelleCore/Keys/TwinRule.h"

namespace qv {

QString titleKey(TwinRule rule)
{
    return QStringLiteral("prefs.general.twinRule.") + rawString(rule);
}

const QSet<QString>& twinUniversalKeys()
{
    static const QSet<QString> keys{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("v"),
                                    QStringLiteral("z")};
    return keys;
}

}  // namespace qv
