#include "QuorvelleCore/Foundation/PropertyListValue.h"

#include <array>

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv {
namespace {

constexpr std::array<QLatin1StringView, 5> kCaseNames{QLatin1StringView("bool"), QLatin1StringView("int"),
                                                      QLatin1StringView("double"), QLatin1StringView("string"),
                                                      QLatin1StringView("absent")};

QJsonObject payload(const QJsonValue& v)
{
    return QJsonObject{{QStringLiteral("_0"), v}};
}

template <class T>
json::Decoded<PropertyListValue> decodePayload(const QJsonValue& content)
{
    if (!content.isObject())
        return Unexpected(json::typeMismatch("dicionário", content));
    auto v = json::member<T>(content.toObject(), u"_0");
    if (!v)
        return Unexpected(v.error());
    return PropertyListValue{std::move(*v)};
}

}  // namespace

QJsonObject PropertyListValue::toJson() const
{
    const QString name = kCaseNames[value.index()];
    return std::visit(overloaded{
                          [&](bool b) {
                              return QJsonObject{{name, payload(b)}};
                          },
                          [&](qint64 n) {
                              return QJsonObject{{name, payload(n)}};
                          },
                          [&](double d) {
                              return QJsonObject{{name, payload(d)}};
                          },
                          [&](const QString& s) {
                              return QJsonObject{{name, payload(s)}};
                          },
                          [&](Absent) {
                              return QJsonObject{{name, QJsonObject{}}};
                          },
                      },
                      value);
}

json::Decoded<PropertyListValue> PropertyListValue::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return Unexpected(json::typeMismatch("dicionário", json));
    const QJsonObject object = json.toObject();
    int present = 0;
    std::size_t found = 0;
    for (std::size_t i = 0; i < kCaseNames.size(); ++i) {
        if (object.contains(kCaseNames[i])) {
            ++present;
            found = i;
        }
    }
    if (present != 1)
        return Unexpected(json::DecodeError{QStringLiteral("Invalid number of keys found, expected one.")});
    const QJsonValue content = object.value(kCaseNames[found]);
    switch (found) {
    case 0:
        return decodePayload<bool>(content);
    case 1:
        return decodePayload<qint64>(content);
    case 2:
        return decodePayload<double>(content);
    case 3:
        return decodePayload<QString>(content);
    default:
        if (!content.isObject())
            return Unexpected(json::typeMismatch("dicionário", content));
        return PropertyListValue{};
    }
}

size_t qHash(const PropertyListValue& v, size_t seed) noexcept
{
    return std::visit(overloaded{
                          [&](bool b) { return qHashMulti(seed, 0, b); },
                          [&](qint64 n) { return qHashMulti(seed, 1, n); },
                          [&](double d) { return qHashMulti(seed, 2, d); },
                          [&](const QString& s) { return qHashMulti(seed, 3, s); },
                          [&](PropertyListValue::Absent) { return qHashMulti(seed, 4); },
                      },
                      v.value);
}

}  // namespace qv
