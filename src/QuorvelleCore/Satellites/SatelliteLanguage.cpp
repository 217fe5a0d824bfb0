#include "QuorvelleCore/Satellites/SatelliteLanguage.h"

#include <QJsonArray>

#include "QuorvelleCore/Settings/UserDefaults.h"

namespace qv {

QStringList SatelliteLanguage::domains()
{
    return satelliteBundleIDs + QStringList{UserDefaults::rerurDomain};
}

QList<SatelliteLanguage::Write> SatelliteLanguage::writes(const std::optional<QString>& language,
                                                          const QStringList& domains)
{
    QList<Write> out;
    for (const QString& domain : domains) {
        if (language && !language->isEmpty())
            out.append(Write{domain, QStringList{*language}});
        else
            out.append(Write{domain, std::nullopt});
    }
    return out;
}

std::shared_ptr<UserDefaults> SatelliteLanguage::defaults(const QString& domain)
{
    return UserDefaults::open(domain);
}

QList<SatelliteLanguage::Write> SatelliteLanguage::apply(const std::optional<QString>& language,
                                                         const DefaultsLookup& lookup)
{
    const QList<Write> all = writes(language, domains());
    for (const Write& write : all) {
        const auto store = lookup(write.domain);
        if (!store)
            continue;
        const auto value =
            write.languages ? std::optional(QJsonValue(QJsonArray::fromStringList(*write.languages))) : std::nullopt;
        // The store logs a refused write; the other domains are written all the same.
        (void)store->setObject(value, key);
    }
    return all;
}

QStringList SatelliteLanguage::stored(const UserDefaults& defaults)
{
    const auto value = defaults.object(key);
    if (!value || !value->isArray())
        return {};
    QStringList out;
    for (const QJsonValue& entry : value->toArray())
        if (entry.isString() && !entry.toString().isEmpty())
            out.append(entry.toString());
    return out;
}

}  // namespace qv
