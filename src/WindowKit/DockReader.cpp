#include "WindowKit/DockReader.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

namespace {

bool isEmpty(const QRectF& r)
{
    return !(r.width() > 0) || !(r.height() > 0);
}

/// The overlap of two rectangles; empty when they only touch or lie apart.
QRectF overlap(const QRectF& a, const QRectF& b)
{
    const QRectF na = a.normalized();
    const QRectF nb = b.normalized();
    const qreal left = std::max(na.left(), nb.left());
    const qreal right = std::min(na.right(), nb.right());
    const qreal bottom = std::max(na.top(), nb.top());
    const qreal top = std::min(na.bottom(), nb.bottom());
    if (!(right > left) || !(top > bottom))
        return {};
    return QRectF(left, bottom, right - left, top - bottom);
}

bool containsRect(const QRectF& outer, const QRectF& inner)
{
    const QRectF o = outer.normalized();
    const QRectF i = inner.normalized();
    return !isEmpty(o) && !isEmpty(i) && i.left() >= o.left() && i.right() <= o.right() && i.top() >= o.top()
           && i.bottom() <= o.bottom();
}

/// Squared distance from a point to a rectangle: 0 along an axis whose span holds the coordinate.
qreal squaredDistance(const QPointF& p, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    const auto gap = [](qreal v, qreal low, qreal high) { return v < low ? low - v : (v > high ? v - high : 0.0); };
    const qreal dx = gap(p.x(), r.left(), r.right());
    const qreal dy = gap(p.y(), r.top(), r.bottom());
    return dx * dx + dy * dy;
}

std::optional<QRectF> nearestScreen(const QPointF& p, const QList<QRectF>& screens)
{
    std::optional<QRectF> best;
    qreal bestDistance = 0;
    for (const QRectF& screen : screens) {
        const qreal d = squaredDistance(p, screen);
        if (!best || d < bestDistance) {
            best = screen;
            bestDistance = d;
        }
    }
    return best;
}

DockEdge nearestEdge(const QPointF& p, const QRectF& rect)
{
    const QRectF screen = rect.normalized();
    const qreal bottom = std::abs(p.y() - screen.top());
    const qreal left = std::abs(p.x() - screen.left());
    const qreal right = std::abs(p.x() - screen.right());
    if (bottom <= right && bottom <= left)
        return DockEdge::bottom;
    return left <= right ? DockEdge::left : DockEdge::right;
}

bool tallerThanWide(const QRectF& r)
{
    return std::abs(r.height()) > std::abs(r.width());
}

/// A Dock just outside one of the screen's edges: beside it for a vertical Dock, below it otherwise.
bool touchesFromOutside(const QRectF& dockFrame, const QRectF& screenFrame)
{
    const QRectF dock = dockFrame.normalized();
    const QRectF screen = screenFrame.normalized();
    if (tallerThanWide(dock)) {
        const qreal centre = dock.center().y();
        return centre >= screen.top() - 1 && centre <= screen.bottom() + 1
               && (std::abs(screen.left() - dock.right()) <= 1 || std::abs(screen.right() - dock.left()) <= 1);
    }
    const qreal centre = dock.center().x();
    return centre >= screen.left() - 1 && centre <= screen.right() + 1 && std::abs(screen.top() - dock.bottom()) <= 1;
}

// ---- JSON

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");

QJsonValue rectToJson(const QRectF& r)
{
    return QJsonObject{{kX, r.x()}, {kY, r.y()}, {kWidth, r.width()}, {kHeight, r.height()}};
}

json::Decoded<qreal> boundedNumber(const QJsonObject& object, const QString& key)
{
    auto v = json::member<double>(object, key);
    if (!v)
        return Unexpected(v.error());
    if (!std::isfinite(*v) || std::abs(*v) > DockSnapshot::coordinateBound)
        return Unexpected(json::DecodeError{QStringLiteral("'%1': número fora do intervalo").arg(key)});
    return *v;
}

json::Decoded<QRectF> rectFromJson(const QJsonObject& parent, const QString& key)
{
    const auto it = parent.constFind(key);
    if (it == parent.constEnd())
        return Unexpected(json::missingKey(key));
    if (!it->isObject())
        return Unexpected(json::typeMismatch("objeto", *it));
    const QJsonObject o = it->toObject();
    qreal values[4] = {};
    const QString* keys[4] = {&kX, &kY, &kWidth, &kHeight};
    for (int i = 0; i < 4; ++i) {
        auto v = boundedNumber(o, *keys[i]);
        if (!v)
            return Unexpected(json::DecodeError{QStringLiteral("'%1': %2").arg(key, v.error().description)});
        values[i] = *v;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

}  // namespace

bool DockIcon::operator==(const DockIcon& other) const
{
    return geometry::sameRect(frame, other.frame) && appName == other.appName && bundleID == other.bundleID
           && isRunning == other.isRunning && kind == other.kind;
}

QJsonValue DockIcon::toJson() const
{
    QJsonObject o{{QStringLiteral("frame"), rectToJson(frame)},
                  {QStringLiteral("appName"), appName},
                  {QStringLiteral("isRunning"), isRunning},
                  {QStringLiteral("kind"), json::encode(kind)}};
    if (bundleID)
        o.insert(QStringLiteral("bundleID"), *bundleID);
    return o;
}

json::Decoded<DockIcon> DockIcon::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto frame = rectFromJson(o, QStringLiteral("frame"));
    if (!frame)
        return Unexpected(frame.error());
    auto name = json::member<QString>(o, QStringLiteral("appName"));
    if (!name)
        return Unexpected(name.error());
    auto running = json::member<bool>(o, QStringLiteral("isRunning"));
    if (!running)
        return Unexpected(running.error());
    auto kind = json::member<DockIconKind>(o, QStringLiteral("kind"));
    if (!kind)
        return Unexpected(kind.error());
    std::optional<QString> bundleID;
    if (o.contains(QStringLiteral("bundleID"))) {
        auto id = json::member<QString>(o, QStringLiteral("bundleID"));
        if (!id)
            return Unexpected(id.error());
        bundleID = *id;
    }
    return DockIcon{*frame, *name, bundleID, *running, *kind};
}

DockSnapshot::DockSnapshot(DockEdge edge, const QRectF& frame, QList<DockIcon> icons, const QRectF& screen,
                           std::optional<qreal> usableTop)
    : m_edge(edge), m_frame(frame), m_icons(std::move(icons)), m_screen(screen),
      m_usableTop(usableTop ? std::min(screen.normalized().bottom(), *usableTop) : screen.normalized().bottom())
{
}

bool DockSnapshot::operator==(const DockSnapshot& other) const
{
    return m_edge == other.m_edge && geometry::sameRect(m_frame, other.m_frame) && m_icons == other.m_icons
           && geometry::sameRect(m_screen, other.m_screen) && m_usableTop == other.m_usableTop;
}

QJsonValue DockSnapshot::toJson() const
{
    QJsonArray icons;
    for (const DockIcon& icon : m_icons)
        icons.append(icon.toJson());
    return QJsonObject{{QStringLiteral("edge"), json::encode(m_edge)},
                       {QStringLiteral("frame"), rectToJson(m_frame)},
                       {QStringLiteral("icons"), icons},
                       {QStringLiteral("screen"), rectToJson(m_screen)},
                       {QStringLiteral("usableTop"), m_usableTop}};
}

json::Decoded<DockSnapshot> DockSnapshot::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto edge = json::member<DockEdge>(o, QStringLiteral("edge"));
    if (!edge)
        return Unexpected(edge.error());
    auto frame = rectFromJson(o, QStringLiteral("frame"));
    if (!frame)
        return Unexpected(frame.error());
    auto screen = rectFromJson(o, QStringLiteral("screen"));
    if (!screen)
        return Unexpected(screen.error());
    auto top = boundedNumber(o, QStringLiteral("usableTop"));
    if (!top)
        return Unexpected(top.error());
    const QJsonValue iconsValue = o.value(QStringLiteral("icons"));
    if (!iconsValue.isArray())
        return Unexpected(json::typeMismatch("lista", iconsValue));
    const QJsonArray array = iconsValue.toArray();
    if (array.size() > maximumIcons)
        return Unexpected(json::DecodeError{QStringLiteral("'icons': mais de %1 itens").arg(maximumIcons)});
    QList<DockIcon> icons;
    icons.reserve(array.size());
    for (const QJsonValue& item : array) {
        auto icon = DockIcon::fromJson(item);
        if (!icon)
            return Unexpected(json::DecodeError{QStringLiteral("'icons': %1").arg(icon.error().description)});
        icons.append(std::move(*icon));
    }
    return DockSnapshot(*edge, *frame, std::move(icons), *screen, *top);
}

std::optional<DockIcon> DockReader::iconAt(const QPointF& point, const DockSnapshot& snapshot)
{
    if (!geometry::containsPoint(snapshot.frame(), point))
        return std::nullopt;
    for (const DockIcon& icon : snapshot.icons())
        if (geometry::containsPoint(icon.frame, point))
            return icon;
    return std::nullopt;
}

DockEdge DockReader::edge(const QRectF& dockFrame, const QRectF& screenFrame)
{
    if (isEmpty(dockFrame.normalized()))
        return nearestEdge(dockFrame.normalized().topLeft(), screenFrame);
    if (!tallerThanWide(dockFrame))
        return DockEdge::bottom;
    const QRectF dock = dockFrame.normalized();
    const QRectF screen = screenFrame.normalized();
    return std::abs(dock.left() - screen.left()) <= std::abs(dock.right() - screen.right()) ? DockEdge::left
                                                                                            : DockEdge::right;
}

std::optional<QRectF> DockReader::screenFrame(const QRectF& dockFrame, const QList<QRectF>& screens)
{
    if (screens.isEmpty())
        return std::nullopt;
    const QRectF dock = dockFrame.normalized();
    if (isEmpty(dock)) {
        const QPointF origin = dock.topLeft();
        for (const QRectF& screen : screens)
            if (geometry::containsPoint(screen, origin))
                return screen;
        return nearestScreen(origin, screens);
    }
    for (const QRectF& screen : screens)
        if (isEmpty(overlap(dock, screen)) && touchesFromOutside(dock, screen))
            return screen;
    for (const QRectF& screen : screens)
        if (containsRect(screen, dock))
            return screen;
    std::optional<QRectF> largest;
    qreal largestArea = 0;
    for (const QRectF& screen : screens) {
        const QRectF shared = overlap(dock, screen);
        const qreal area = shared.width() * shared.height();
        if (area > largestArea) {
            largest = screen;
            largestArea = area;
        }
    }
    if (largest)
        return largest;
    return nearestScreen(dock.center(), screens);
}

}  // namespace qv::windowkit
