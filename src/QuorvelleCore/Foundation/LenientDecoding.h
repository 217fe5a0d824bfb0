#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"

// Field-by-field decoding of settings records: a field that is missing, of the wrong type or unknown to
// this version costs only that field. Nothing here throws or stores; clamping is each record's validated().
//
//   Record r;                                   // defaults
//   r.language = qv::lenient<QString>(o, u"language").value_or(r.language);
namespace qv {

namespace LenientDecoding {
/// Logs the line "preferência 'KEY' ignorada: DESCRIPTION" at error level.
void logIgnored(QStringView key, const QString& description);
/// "preferência 'KEY': N item(ns) ignorado(s)"
void logDroppedItems(QStringView key, qsizetype count);
/// "preferência 'KEY': N entrada(s) ignorada(s)"
void logDroppedEntries(QStringView key, qsizetype count);
}  // namespace LenientDecoding

/// Decodes a T at one position and never fails: an undecodable value is simply absent, without a log line.
template <class T>
struct LenientBox {
    std::optional<T> value;

    static LenientBox decode(const QJsonValue& v)
    {
        auto d = json::decode<T>(v);
        return LenientBox{d ? std::optional<T>(std::move(*d)) : std::nullopt};
    }
};

/// Missing or null: absent, silently. Undecodable: absent and one "ignorada" line naming the key.
template <class T>
std::optional<T> lenient(const QJsonObject& object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    auto d = json::decode<T>(*it);
    if (!d) {
        LenientDecoding::logIgnored(key, d.error().description);
        return std::nullopt;
    }
    return std::move(*d);
}

/// A list whose undecodable elements are dropped (counted in one line); a member that is not a list
/// is absent with the "ignorada" line.
template <class T>
std::optional<QList<T>> lenientArray(const QJsonObject& object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    if (!it->isArray()) {
        LenientDecoding::logIgnored(key, json::typeMismatch("lista", *it).description);
        return std::nullopt;
    }
    const QJsonArray array = it->toArray();
    QList<T> kept;
    kept.reserve(array.size());
    for (const auto& element : array) {
        if (auto box = LenientBox<T>::decode(element); box.value)
            kept.append(std::move(*box.value));
    }
    if (kept.size() < array.size())
        LenientDecoding::logDroppedItems(key, array.size() - kept.size());
    return kept;
}

/// A dictionary whose undecodable entries are dropped (counted in one line).
template <class T>
std::optional<QMap<QString, T>> lenientDictionary(const QJsonObject& object, QStringView key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    if (!it->isObject()) {
        LenientDecoding::logIgnored(key, json::typeMismatch("dicionário", *it).description);
        return std::nullopt;
    }
    const QJsonObject dict = it->toObject();
    QMap<QString, T> kept;
    for (auto e = dict.begin(); e != dict.end(); ++e) {
        if (auto box = LenientBox<T>::decode(e.value()); box.value)
            kept.insert(e.key(), std::move(*box.value));
    }
    if (kept.size() < dict.size())
        LenientDecoding::logDroppedEntries(key, dict.size() - kept.size());
    return kept;
}

}  // namespace qv
