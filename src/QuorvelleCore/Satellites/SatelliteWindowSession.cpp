#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"

#include <cmath>

#include <QJsonArray>

#include "QuorvelleCore/Settings/KeyValueStore.h"

namespace qv {

namespace {

json::DecodeError invalid(const QString& what)
{
    return json::DecodeError{what};
}

json::Decoded<QRectF> decodeFrame(const QJsonValue& value)
{
    // [[x, y], [width, height]]
    const QJsonArray outer = value.toArray();
    if (!value.isArray() || outer.size() != 2 || !outer[0].isArray() || !outer[1].isArray())
        return Unexpected(json::typeMismatch("[[x, y], [largura, altura]]", value));
    const QJsonArray origin = outer[0].toArray();
    const QJsonArray size = outer[1].toArray();
    if (origin.size() != 2 || size.size() != 2)
        return Unexpected(json::typeMismatch("[[x, y], [largura, altura]]", value));
    for (const QJsonArray* pair : {&origin, &size}) {
        for (const auto& n : *pair) {
            if (!n.isDouble())
                return Unexpected(json::typeMismatch("número", n));
        }
    }
    return QRectF(origin[0].toDouble(), origin[1].toDouble(), size[0].toDouble(), size[1].toDouble());
}

bool isFinite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

}  // namespace

QJsonObject SatelliteWindowSession::Window::toJson() const
{
    QJsonObject o;
    if (url)
        o.insert(QStringLiteral("url"), url->toString(QUrl::FullyEncoded));
    if (frame) {
        o.insert(QStringLiteral("frame"),
                 QJsonArray{QJsonArray{frame->x(), frame->y()}, QJsonArray{frame->width(), frame->height()}});
    }
    o.insert(QStringLiteral("group"), json::encode(group));
    o.insert(QStringLiteral("isSelected"), isSelected);
    if (id)
        o.insert(QStringLiteral("id"), json::encode(*id));
    return o;
}

json::Decoded<SatelliteWindowSession::Window> SatelliteWindowSession::Window::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("janela", value));
    const QJsonObject o = value.toObject();
    Window w;
    const QJsonValue url = o.value(QLatin1String("url"));
    if (!url.isNull() && !url.isUndefined()) {
        if (!url.isString())
            return Unexpected(json::typeMismatch("URL", url));
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (url.toString().isEmpty() || !parsed.isValid())
            return Unexpected(invalid(QStringLiteral("URL inválida: %1").arg(url.toString())));
        w.url = parsed;
    }
    const QJsonValue frame = o.value(QLatin1String("frame"));
    if (!frame.isNull() && !frame.isUndefined()) {
        auto f = decodeFrame(frame);
        if (!f)
            return Unexpected(f.error());
        w.frame = *f;
    }
    auto group = json::member<qint64>(o, u"group");
    if (!group)
        return Unexpected(group.error());
    w.group = *group;
    auto selected = json::member<bool>(o, u"isSelected");
    if (!selected)
        return Unexpected(selected.error());
    w.isSelected = *selected;
    auto id = json::decode<std::optional<QUuid>>(o.value(QLatin1String("id")));
    if (!id)
        return Unexpected(id.error());
    w.id = *id;
    return w;
}

QJsonObject SatelliteWindowSession::toJson() const
{
    return QJsonObject{{QStringLiteral("windows"), json::encode(windows)},
                       {QStringLiteral("savedAt"), json::encode(savedAt)}};
}

json::Decoded<SatelliteWindowSession> SatelliteWindowSession::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("sessão", value));
    const QJsonObject o = value.toObject();
    auto windows = json::member<QList<Window>>(o, u"windows");
    if (!windows)
        return Unexpected(windows.error());
    auto savedAt = json::member<WallClock::time_point>(o, u"savedAt");
    if (!savedAt)
        return Unexpected(savedAt.error());
    return SatelliteWindowSession{std::move(*windows), *savedAt};
}

std::optional<QByteArray> SatelliteWindowSession::encoded() const
{
    if (!std::isfinite(toReferenceSeconds(savedAt)))
        return std::nullopt;
    for (const auto& w : windows) {
        if (w.frame && !isFinite(*w.frame))
            return std::nullopt;
    }
    return json::encodeBytes(*this);
}

void SatelliteWindowSession::save(KeyValueStore& defaults) const
{
    // The store logs a refused write; the next launch then simply opens no saved windows.
    if (const auto bytes = encoded())
        (void)defaults.set(*bytes, defaultsKey);
}

bool SatelliteWindowSession::isRequested(const QStringList& arguments)
{
    return arguments.contains(restoreArgument, Qt::CaseSensitive);
}

bool SatelliteWindowSession::isFresh(WallClock::time_point savedAt, WallClock::time_point now)
{
    // Both may lie anywhere a time point can hold, where their difference does not fit one: that is no fresh age.
    WallClock::rep ticks = 0;
    if (__builtin_sub_overflow(now.time_since_epoch().count(), savedAt.time_since_epoch().count(), &ticks))
        return false;
    const WallClock::duration age(ticks);
    return age >= -std::chrono::duration_cast<WallClock::duration>(maximumFutureSkew)
           && age <= std::chrono::duration_cast<WallClock::duration>(maximumAge);
}

std::optional<SatelliteWindowSession> SatelliteWindowSession::forLaunch(const QStringList& arguments,
                                                                        KeyValueStore& defaults,
                                                                        WallClock::time_point now,
                                                                        bool ordinaryLaunchUse)
{
    const bool requested = isRequested(arguments);
    const auto bytes = defaults.data(defaultsKey);
    if (!bytes)
        return std::nullopt;
    // Taken once; a removal the store refuses is logged there.
    (void)defaults.set(std::nullopt, defaultsKey);
    auto session = json::decodeBytes<SatelliteWindowSession>(*bytes);
    if (!session)
        return std::nullopt;
    if (requested)
        return isFresh(session->savedAt, now) ? std::optional(std::move(*session)) : std::nullopt;
    return ordinaryLaunchUse ? std::optional(std::move(*session)) : std::nullopt;
}

std::optional<SatelliteWindowSession> SatelliteWindowSession::take(KeyValueStore& defaults, WallClock::time_point now)
{
    return forLaunch({restoreArgument}, defaults, now, false);
}

QList<QList<SatelliteWindowSession::Window>> SatelliteWindowSession::groups() const
{
    QList<qint64> order;
    QList<QList<Window>> out;
    for (const auto& w : windows) {
        qsizetype index = order.indexOf(w.group);
        if (index < 0) {
            order.append(w.group);
            out.append(QList<Window>());
            index = out.size() - 1;
        }
        out[index].append(w);
    }
    return out;
}

}  // namespace qv
