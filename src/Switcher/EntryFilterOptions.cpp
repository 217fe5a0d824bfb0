#include "Switcher/EntryFilterOptions.h"

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::switcher {

QJsonValue EntryFilterOptions::toJson() const
{
    return json::orderedObject({{QStringLiteral("includesHiddenApps"), includesHiddenApps},
                                {QStringLiteral("includesMinimized"), includesMinimized}});
}

json::Decoded<EntryFilterOptions> EntryFilterOptions::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto hidden = json::member<bool>(o, u"includesHiddenApps");
    if (!hidden)
        return Unexpected(hidden.error());
    auto minimized = json::member<bool>(o, u"includesMinimized");
    if (!minimized)
        return Unexpected(minimized.error());
    return EntryFilterOptions{*hidden, *minimized};
}

}  // namespace qv::switcher
