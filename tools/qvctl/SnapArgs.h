#pragma once

// What the snap verb files share: the reading of their arguments and scripts, and the JSON of their answers.
// Arguments are compact JSON: a rectangle {"x","y","width","height"}, a point {"x","y"}, a size {"width","height"},
// zones and layouts in their stored form. Coordinates, sizes, margins, bands and times lie within ±kBound.

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Commands.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "Snap/Cell.h"
#include "Snap/DragState.h"
#include "Snap/EdgeTarget.h"
#include "Snap/EditorError.h"
#include "Snap/EditorState.h"
#include "Snap/Grid.h"
#include "Snap/PanelProximity.h"
#include "Verbs.h"

// A namespace of its own: the unity build puts these beside other files' helpers of the same names.
namespace qvctl::snapcli {

constexpr double kBound = 1'000'000'000;

/// A wrong line or script: the message on stderr, exit 2.
int snapFail(const QString& message);

/// Runs the script file named by the one argument in a `Script` (its `run(QJsonObject)` answers an error text or
/// none): 0 done, 2 a wrong line or script.
template <class Script>
int runSnapScript(const QStringList& a, const QString& usage)
{
    if (a.size() != 1)
        return snapFail(usage);
    const auto script = readJsonFile(QStringLiteral("snap"), a[0]);
    if (!script)
        return 2;
    if (!script->isObject())
        return snapFail(QStringLiteral("bad script"));
    Script run;
    if (const auto error = run.run(script->toObject()))
        return snapFail(*error);
    return 0;
}

std::optional<double> boundedNumber(const QJsonValue& v);
std::optional<double> numberArg(const QString& text);
/// The members `keys` of the JSON object in `text`, each a bounded number.
std::optional<std::vector<double>> members(const QString& text, std::initializer_list<const char*> keys);
std::optional<QRectF> rectArg(const QString& text);
std::optional<QPointF> pointArg(const QString& text);
std::optional<QSizeF> sizeArg(const QString& text);
/// A value in its stored JSON form; nothing, the reason told on stderr, when it is not one.
template <class T>
std::optional<T> storedArg(const QString& text)
{
    auto decoded = qv::json::decodeBytes<T>(text.toUtf8());
    if (!decoded) {
        err(QStringLiteral("qvctl snap: ") + decoded.error().description);
        return std::nullopt;
    }
    return std::move(*decoded);
}
std::optional<qint64> integer(QStringView text);
std::optional<std::pair<qint64, qint64>> integerPair(const QString& text, QChar separator);
std::optional<qv::snap::Grid> gridArg(const QString& text);
std::optional<qv::snap::Cell> cellArg(const QString& text);

std::optional<QPointF> pointValue(const QJsonValue& v);
std::optional<QRectF> rectValue(const QJsonValue& v);
/// Absent means `fallback`; present must be a boolean.
std::optional<bool> flag(const QJsonObject& o, const char* key, bool fallback);

QJsonValue rectJson(const QRectF& r);
QJsonValue rectanglesJson(const QList<qv::snap::EditorState::Rectangle>& rects);
QJsonValue validationJson(const std::optional<qv::snap::EditorError>& error);
const char* targetName(qv::snap::EdgeTarget t);
const char* directionName(qv::snap::PanelProximity::Direction d);
/// A name, or {name: payload} when there is a payload.
QJsonValue named(const char* name, const QJsonObject& payload = {});
QJsonValue stateJson(const qv::snap::DragState& state);

// The verbs, by role (SnapGeometryCommands.cpp, SnapDragCommands.cpp, SnapGroupCommands.cpp, SnapEngineCommands.cpp).
VerbTable geometryVerbs();
VerbTable dragVerbs();
VerbTable groupVerbs();
VerbTable engineVerbs();

}  // namespace qvctl::snapcli
