#include "NotesCore/FindOptions.h"

namespace qv::notes {

QJsonObject FindOptions::toJson() const
{
    return QJsonObject{
        {QStringLiteral("caseSensitive"), caseSensitive},
        {QStringLiteral("wholeWord"), wholeWord},
        {QStringLiteral("wrapsAround"), wrapsAround},
    };
}

json::Decoded<FindOptions> FindOptions::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    const auto caseSensitive = json::member<bool>(o, u"caseSensitive");
    if (!caseSensitive)
        return Unexpected(caseSensitive.error());
    const auto wholeWord = json::member<bool>(o, u"wholeWord");
    if (!wholeWord)
        return Unexpected(wholeWord.error());
    const auto wrapsAround = json::member<bool>(o, u"wrapsAround");
    if (!wrapsAround)
        return Unexpected(wrapsAround.error());
    return FindOptions{*caseSensitive, *wholeWord, *wrapsAround};
}

}  // namespace qv::notes
