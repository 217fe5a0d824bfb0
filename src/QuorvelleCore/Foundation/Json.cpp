#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

#include <algorithm>
#include <utility>

#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace qv::json {

QString kindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("nulo");
    case QJsonValue::Bool:
        return QStringLiteral("booleano");
    case QJsonValue::Double:
        return QStringLiteral("número");
    case QJsonValue::String:
        return QStringLiteral("texto");
    case QJsonValue::Array:
        return QStringLiteral("lista");
    case QJsonValue::Object:
        return QStringLiteral("objeto");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("ausente");
}

DecodeError typeMismatch(const char* expected, const QJsonValue& found)
{
    return DecodeError{QStringLiteral("esperava %1, encontrou %2").arg(QString::fromUtf8(expected), kindName(found))};
}

DecodeError missingKey(QStringView key)
{
    return DecodeError{QStringLiteral("chave '%1' ausente").arg(key)};
}

Expected<QJsonValue, EncodeError> encodeWideUnsigned(quint64 value)
{
    if (std::in_range<qint64>(value))
        return QJsonValue(qint64(value));
    const double d = double(value);
    if (d < kIntegerBound<quint64> && quint64(d) == value)
        return QJsonValue(d);
    return Unexpected(EncodeError{QStringLiteral("número %1 não cabe exatamente em JSON").arg(value)});
}

namespace {

// A key no stored record uses. A parsed text may still carry it: that object then loses the member and comes out in
// the order it names.
const QString& orderKey()
{
    static const QString key = QStringLiteral("\0qv.order");
    return key;
}

// The key order of an ordered object, or nothing for an ordinary one.
std::optional<QStringList> memberOrder(const QJsonObject& object)
{
    const auto it = object.constFind(orderKey());
    if (it == object.constEnd() || !it->isArray())
        return std::nullopt;
    QStringList keys;
    for (const QJsonValue& name : it->toArray()) {
        if (!name.isString())
            return std::nullopt;
        keys.append(name.toString());
    }
    return keys;
}

bool holdsOrderedObject(const QJsonValue& value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue& v) { return holdsOrderedObject(v); });
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    if (memberOrder(object))
        return true;
    return std::any_of(object.begin(), object.end(), [](const QJsonValue& v) { return holdsOrderedObject(v); });
}

QByteArray plainBytes(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only objects and arrays: serialise a scalar as the sole element of an array.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Qt writes every scalar and key, so the bytes of an ordered object differ from Qt's only in member order.
void writeOrdered(const QJsonValue& value, QByteArray& out)
{
    if (!holdsOrderedObject(value)) {
        out += plainBytes(value);
        return;
    }
    if (value.isArray()) {
        out += '[';
        bool first = true;
        for (const QJsonValue& element : value.toArray()) {
            if (!std::exchange(first, false))
                out += ',';
            writeOrdered(element, out);
        }
        out += ']';
        return;
    }
    const QJsonObject object = value.toObject();
    const std::optional<QStringList> order = memberOrder(object);
    QStringList keys;
    QSet<QString> listed;
    if (order) {
        listed.insert(orderKey());
        for (const QString& key : *order)
            if (object.contains(key) && !listed.contains(key)) {
                listed.insert(key);
                keys.append(key);
            }
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!listed.contains(it.key()))
            keys.append(it.key());
    out += '{';
    bool first = true;
    for (const QString& key : keys) {
        if (!std::exchange(first, false))
            out += ',';
        out += plainBytes(QJsonValue(key));
        out += ':';
        writeOrdered(object.value(key), out);
    }
    out += '}';
}

}  // namespace

QJsonObject orderedObject(const QList<std::pair<QString, QJsonValue>>& members)
{
    QJsonObject object;
    QJsonArray order;
    for (const auto& [key, value] : members) {
        if (!object.contains(key))
            order.append(key);
        object.insert(key, value);
    }
    object.insert(orderKey(), order);
    return object;
}

QByteArray toBytes(const QJsonValue& value)
{
    QByteArray out;
    writeOrdered(value, out);
    return out;
}

Decoded<QJsonValue> parse(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QByteArray trimmed = bytes.trimmed();
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    const QJsonDocument doc = QJsonDocument::fromJson(container ? trimmed : "[" + trimmed + "]", &error);
    if (error.error != QJsonParseError::NoError)
        return Unexpected(DecodeError{QStringLiteral("JSON inválido: %1").arg(error.errorString())});
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (container)
        return QJsonValue(doc.array());
    const QJsonArray a = doc.array();
    if (a.size() != 1)
        return Unexpected(DecodeError{QStringLiteral("JSON inválido")});
    return a.first();
}

}  // namespace qv::json
