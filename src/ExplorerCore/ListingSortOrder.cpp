#include "ExplorerCore/ListingSortOrder.h"

#include <QJsonObject>

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::explorer {

QJsonValue ListingSortOrder::toJson() const
{
    return json::orderedObject({{QStringLiteral("field"), rawString(field)}, {QStringLiteral("ascending"), ascending}});
}

json::Decoded<ListingSortOrder> ListingSortOrder::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto field = json::member<SortField>(object, u"field");
    if (!field)
        return Unexpected(field.error());
    auto ascending = json::member<bool>(object, u"ascending");
    if (!ascending)
        return Unexpected(ascending.error());
    return ListingSortOrder{*field, *ascending};
}

QJsonValue ListingFilter::toJson() const
{
    return json::orderedObject(
        {{QStringLiteral("showsHidden"), showsHidden}, {QStringLiteral("showsSystem"), showsSystem}});
}

json::Decoded<ListingFilter> ListingFilter::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto hidden = json::member<bool>(object, u"showsHidden");
    if (!hidden)
        return Unexpected(hidden.error());
    auto system = json::member<bool>(object, u"showsSystem");
    if (!system)
        return Unexpected(system.error());
    return ListingFilter{*hidden, *system};
}

}  // namespace qv::explorer
