#include "QuorvelleCore/Foundation/LenientDecoding.h"

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::LenientDecoding {

void logIgnored(QStringView key, const QString& description)
{
    qCCritical(lcSettings).noquote() << QStringLiteral("preferência '%1' ignorada: %2").arg(key, description);
}

void logDroppedItems(QStringView key, qsizetype count)
{
    qCCritical(lcSettings).noquote() << QStringLiteral("preferência '%1': %2 item(ns) ignorado(s)").arg(key).arg(count);
}

void logDroppedEntries(QStringView key, qsizetype count)
{
    qCCritical(lcSettings).noquote()
        << QStringLiteral("preferência '%1': %2 entrada(s) ignorada(s)").arg(key).arg(count);
}

}  // namespace qv::LenientDecoding
