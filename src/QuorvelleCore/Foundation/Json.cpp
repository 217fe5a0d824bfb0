#include "QuorvelleCore/Foundation/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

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

QByteArray toBytes(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only objects and arrays: serialise a scalar as the sole element of an array.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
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
