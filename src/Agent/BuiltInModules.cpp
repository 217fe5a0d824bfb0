#include "Agent/BuiltInModules.h"

#include <QSet>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::agent {

const QStringList& BuiltInModules::order()
{
    static const QStringList ids{
        QStringLiteral("clipboard"), QStringLiteral("snap"),   QStringLiteral("switcher"),
        QStringLiteral("dock"),      QStringLiteral("energy"), QStringLiteral("phones"),
        QStringLiteral("explorer"),  QStringLiteral("notes"),  QStringLiteral("paint"),
    };
    return ids;
}

QList<BuiltInModule> BuiltInModules::inRegistrationOrder(const QList<BuiltInModule>& given)
{
    QList<BuiltInModule> ordered;
    QSet<QString> taken;
    for (const QString& id : order()) {
        for (const BuiltInModule& module : given) {
            if (module.id == id && module.make) {
                ordered.append(module);
                taken.insert(id);
                break;
            }
        }
    }
    QSet<QString> reported;
    for (const BuiltInModule& module : given) {
        if (taken.contains(module.id) && !reported.contains(module.id)) {
            reported.insert(module.id);
            continue;
        }
        qCCritical(lcShell).noquote() << QStringLiteral("módulo embutido ignorado: %1").arg(module.id);
    }
    return ordered;
}

}  // namespace qv::agent
