#include "QuorvelleCore/Settings/RecordCoding.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

namespace qv::RecordCoding {
namespace {

std::optional<QString> problem(const QJsonValue& value, const QString& where)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            return QStringLiteral("número não finito em %1").arg(where.isEmpty() ? QStringLiteral("/") : where);
        return std::nullopt;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (auto p = problem(array.at(i), where + QLatin1Char('/') + QString::number(i)))
                return p;
        return std::nullopt;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto p = problem(it.value(), where + QLatin1Char('/') + it.key()))
                return p;
        return std::nullopt;
    }
    case QJsonValue::Undefined:
        return QStringLiteral("valor indefinido em %1").arg(where.isEmpty() ? QStringLiteral("/") : where);
    default:
        return std::nullopt;
    }
}

}  // namespace

Expected<QByteArray, QString> encodeValue(const QJsonValue& value)
{
    if (auto p = problem(value, QString()))
        return Unexpected(*p);
    return json::toBytes(value);
}

}  // namespace qv::RecordCoding
