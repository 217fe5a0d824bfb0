#include "ExplorerCore/SearchOptions.h"

#include <QJsonObject>

#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::explorer {

QJsonValue SearchOptions::toJson() const
{
    return json::orderedObject({{QStringLiteral("matchesContent"), matchesContent},
                                {QStringLiteral("includesHidden"), includesHidden},
                                {QStringLiteral("includesSystem"), includesSystem},
                                {QStringLiteral("includesArchives"), includesArchives}});
}

json::Decoded<SearchOptions> SearchOptions::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    SearchOptions options;
    for (auto [key, flag] :
         {std::pair{u"matchesContent", &options.matchesContent}, std::pair{u"includesHidden", &options.includesHidden},
          std::pair{u"includesSystem", &options.includesSystem},
          std::pair{u"includesArchives", &options.includesArchives}}) {
        auto read = json::member<bool>(object, QStringView(key));
        if (!read)
            return Unexpected(read.error());
        *flag = *read;
    }
    return options;
}

}  // namespace qv::explorer
