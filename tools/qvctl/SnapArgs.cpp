#include "SnapArgs.h"

#include <cmath>
#include <variant>

#include <QJsonArray>

#include "Commands.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qvctl::snapcli {

using namespace qv::snap;
namespace json = qv::json;

int snapFail(const QString& message)
{
    err(QStringLiteral("qvctl snap: ") + message);
    return 2;
}

std::optional<double> boundedNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < -kBound || d > kBound)
        return std::nullopt;
    return d;
}

std::optional<double> numberArg(const QString& text)
{
    const auto v = parseJson(text);
    return v ? boundedNumber(*v) : std::nullopt;
}

std::optional<std::vector<double>> members(const QString& text, std::initializer_list<const char*> keys)
{
    const auto v = parseJson(text);
    if (!v || !v->isObject())
        return std::nullopt;
    std::vector<double> values;
    for (const char* key : keys) {
        const auto d = boundedNumber(v->toObject().value(QLatin1String(key)));
        if (!d)
            return std::nullopt;
        values.push_back(*d);
    }
    return values;
}

std::optional<QRectF> rectArg(const QString& text)
{
    const auto v = members(text, {"x", "y", "width", "height"});
    return v ? std::optional(QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3])) : std::nullopt;
}

std::optional<QPointF> pointArg(const QString& text)
{
    const auto v = members(text, {"x", "y"});
    return v ? std::optional(QPointF((*v)[0], (*v)[1])) : std::nullopt;
}

std::optional<QSizeF> sizeArg(const QString& text)
{
    const auto v = members(text, {"width", "height"});
    return v ? std::optional(QSizeF((*v)[0], (*v)[1])) : std::nullopt;
}

std::optional<qint64> integer(QStringView text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

// "A<sep>B" as two integers.
std::optional<std::pair<qint64, qint64>> integerPair(const QString& text, QChar separator)
{
    const auto parts = text.split(separator);
    if (parts.size() != 2)
        return std::nullopt;
    const auto a = integer(parts[0]);
    const auto b = integer(parts[1]);
    if (!a || !b)
        return std::nullopt;
    return std::pair(*a, *b);
}

std::optional<Grid> gridArg(const QString& text)
{
    const auto p = integerPair(text, u'x');
    return p ? std::optional(Grid{p->first, p->second}) : std::nullopt;
}

std::optional<Cell> cellArg(const QString& text)
{
    const auto p = integerPair(text, u',');
    return p ? std::optional(Cell{p->first, p->second}) : std::nullopt;
}

QJsonValue rectJson(const QRectF& r)
{
    return json::orderedObject({{QStringLiteral("x"), r.x()},
                                {QStringLiteral("y"), r.y()},
                                {QStringLiteral("width"), r.width()},
                                {QStringLiteral("height"), r.height()}});
}

QJsonValue rectanglesJson(const QList<EditorState::Rectangle>& rects)
{
    QJsonArray a;
    for (const auto& [from, to] : rects)
        a.append(QJsonArray{QJsonArray{from.column, from.row}, QJsonArray{to.column, to.row}});
    return a;
}

QJsonValue validationJson(const std::optional<EditorError>& error)
{
    if (!error)
        return QJsonValue(QJsonValue::Null);
    return std::visit(qv::overloaded{
                          [](editor_error::GridTooLarge) { return QJsonValue(QStringLiteral("gridTooLarge")); },
                          [](editor_error::Empty) { return QJsonValue(QStringLiteral("empty")); },
                          [](editor_error::UncoveredCells u) {
                              return QJsonValue(QJsonObject{{QStringLiteral("uncoveredCells"), u.count}});
                          },
                      },
                      *error);
}

const char* targetName(EdgeTarget t)
{
    switch (t) {
    case EdgeTarget::left:
        return "left";
    case EdgeTarget::right:
        return "right";
    case EdgeTarget::top:
        return "top";
    case EdgeTarget::bottom:
        return "bottom";
    case EdgeTarget::topLeft:
        return "topLeft";
    case EdgeTarget::topRight:
        return "topRight";
    case EdgeTarget::bottomLeft:
        return "bottomLeft";
    case EdgeTarget::bottomRight:
        return "bottomRight";
    }
    return "";
}

const char* directionName(PanelProximity::Direction d)
{
    switch (d) {
    case PanelProximity::Direction::unknown:
        return "unknown";
    case PanelProximity::Direction::approaching:
        return "approaching";
    case PanelProximity::Direction::leaving:
        return "leaving";
    }
    return "";
}

std::optional<QPointF> pointValue(const QJsonValue& v)
{
    const auto x = boundedNumber(v.toObject().value(QLatin1String("x")));
    const auto y = boundedNumber(v.toObject().value(QLatin1String("y")));
    return v.isObject() && x && y ? std::optional(QPointF(*x, *y)) : std::nullopt;
}

std::optional<QRectF> rectValue(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    double m[4];
    const char* const keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto d = boundedNumber(v.toObject().value(QLatin1String(keys[i])));
        if (!d)
            return std::nullopt;
        m[i] = *d;
    }
    return QRectF(m[0], m[1], m[2], m[3]);
}

// Absent means `fallback`; present must be a boolean.
std::optional<bool> flag(const QJsonObject& o, const char* key, bool fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return fallback;
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

QJsonValue named(const char* name, const QJsonObject& payload)
{
    if (payload.isEmpty())
        return QString::fromLatin1(name);
    return QJsonObject{{QString::fromLatin1(name), payload}};
}

QJsonValue stateJson(const DragState& state)
{
    return std::visit(qv::overloaded{
                          [](dragstate::Idle) { return named("idle"); },
                          [](dragstate::Candidate) { return named("candidate"); },
                          [](dragstate::Dragging) { return named("dragging"); },
                          [](dragstate::OverTopEdge s) {
                              return named("overTopEdge", {{QStringLiteral("since"), s.since}});
                          },
                          [](dragstate::PanelOpen) { return named("panelOpen"); },
                          [](dragstate::HoveringPanel s) {
                              return named("hoveringPanel", {{QStringLiteral("thumbnail"), s.thumbnail}});
                          },
                          [](dragstate::PanelLatched) { return named("panelLatched"); },
                          [](dragstate::PanelClosed s) {
                              return named("panelClosed",
                                           {{QStringLiteral("reason"), s.reason == PanelCloseReason::missionControl
                                                                           ? QStringLiteral("missionControl")
                                                                           : QStringLiteral("gracePeriod")}});
                          },
                          [](dragstate::Cancelled) { return named("cancelled"); },
                      },
                      state);
}

}  // namespace qvctl::snapcli
