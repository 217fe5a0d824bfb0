#include "QuorvelleCore/System/ConnectedPhone.h"

namespace qv {

QJsonObject ConnectedPhone::Storage::toJson() const
{
    QJsonObject o{{QStringLiteral("name"), name}};
    // A size JSON cannot hold exactly is left unreported rather than written as another number.
    const auto insertSize = [&o](const QString& key, const std::optional<quint64>& bytes) {
        if (!bytes)
            return;
        if (const auto value = json::encode(*bytes))
            o.insert(key, *value);
    };
    insertSize(QStringLiteral("capacity"), capacity);
    insertSize(QStringLiteral("free"), free);
    return o;
}

json::Decoded<ConnectedPhone::Storage> ConnectedPhone::Storage::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("unidade", value));
    const QJsonObject o = value.toObject();
    auto name = json::member<QString>(o, u"name");
    if (!name)
        return Unexpected(name.error());
    auto capacity = json::decode<std::optional<quint64>>(o.value(QLatin1String("capacity")));
    if (!capacity)
        return Unexpected(capacity.error());
    auto free = json::decode<std::optional<quint64>>(o.value(QLatin1String("free")));
    if (!free)
        return Unexpected(free.error());
    return Storage{*name, *capacity, *free};
}

QJsonObject ConnectedPhone::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                       {QStringLiteral("isReadOnly"), isReadOnly},
                       {QStringLiteral("storages"), json::encode(storages)}};
}

json::Decoded<ConnectedPhone> ConnectedPhone::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("telefone", value));
    const QJsonObject o = value.toObject();
    auto id = json::member<QString>(o, u"id");
    if (!id)
        return Unexpected(id.error());
    auto name = json::member<QString>(o, u"name");
    if (!name)
        return Unexpected(name.error());
    auto urlText = json::member<QString>(o, u"url");
    if (!urlText)
        return Unexpected(urlText.error());
    const QUrl url(*urlText, QUrl::StrictMode);
    if (urlText->isEmpty() || !url.isValid())
        return Unexpected(json::DecodeError{QStringLiteral("URL inválida: %1").arg(*urlText)});
    auto readOnly = json::decode<std::optional<bool>>(o.value(QLatin1String("isReadOnly")));
    if (!readOnly)
        return Unexpected(readOnly.error());
    auto storages = json::decode<std::optional<QList<Storage>>>(o.value(QLatin1String("storages")));
    if (!storages)
        return Unexpected(storages.error());
    return ConnectedPhone{*id, *name, url, readOnly->value_or(false), storages->value_or(QList<Storage>())};
}

}  // namespace qv
