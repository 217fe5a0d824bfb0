#include "Snap/MissionControlDetector.h"

#include <cmath>
#include <optional>

#include <QVariantMap>

#include "WindowKit/CoordinateSpace.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace {

const QString kDock = QStringLiteral("Dock");

// Exactly representable doubles only, so a converted integer is the number the list held.
constexpr double kIntegerBound = 9007199254740992.0;  // 2^53

std::optional<qint64> integer(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d <= -kIntegerBound || d >= kIntegerBound)
            return std::nullopt;
        return qint64(d);
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> number(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QRectF> rectangle(const QVariant& v)
{
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = v.toMap();
    const auto x = number(map.value(QStringLiteral("X")));
    const auto y = number(map.value(QStringLiteral("Y")));
    const auto width = number(map.value(QStringLiteral("Width")));
    const auto height = number(map.value(QStringLiteral("Height")));
    if (!x || !y || !width || !height)
        return std::nullopt;
    return QRectF(*x, *y, *width, *height);
}

bool dockCovering(const MissionControlDetector::WindowSnapshot& w, const QList<QRectF>& displays)
{
    return w.ownerName == kDock && MissionControlDetector::coversDisplay(w.bounds, displays);
}

}  // namespace

bool MissionControlDetector::WindowSnapshot::operator==(const WindowSnapshot& other) const
{
    return id == other.id && ownerName == other.ownerName && layer == other.layer
           && windowkit::geometry::sameRect(bounds, other.bounds);
}

QList<MissionControlDetector::WindowSnapshot> MissionControlDetector::snapshots(const QVariantList& windowList)
{
    QList<WindowSnapshot> result;
    for (const QVariant& item : windowList) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap entry = item.toMap();
        const auto number = integer(entry.value(QStringLiteral("kCGWindowNumber")));
        const QVariant owner = entry.value(QStringLiteral("kCGWindowOwnerName"));
        const auto bounds = rectangle(entry.value(QStringLiteral("kCGWindowBounds")));
        // A number beyond 32 bits cannot name a window; skipping it keeps the rest of the list.
        if (!number || *number < 0 || *number > qint64(std::numeric_limits<quint32>::max())
            || owner.typeId() != QMetaType::QString || !bounds)
            continue;
        const auto layer = integer(entry.value(QStringLiteral("kCGWindowLayer")));
        result.append({quint32(*number), owner.toString(), layer.value_or(0), *bounds});
    }
    return result;
}

QList<QRectF> MissionControlDetector::displayBounds(const QList<QRectF>& screenFrames, qreal primaryHeight)
{
    QList<QRectF> result;
    result.reserve(screenFrames.size());
    for (const QRectF& frame : screenFrames)
        result.append(windowkit::CoordinateSpace::toAccessibility(frame, primaryHeight));
    return result;
}

bool MissionControlDetector::coversDisplay(const QRectF& bounds, const QList<QRectF>& displays)
{
    for (const QRectF& d : displays) {
        if (std::abs(d.x() - bounds.x()) <= 1 && std::abs(d.y() - bounds.y()) <= 1
            && std::abs(d.width() - bounds.width()) <= 1 && std::abs(d.height() - bounds.height()) <= 1)
            return true;
    }
    return false;
}

QSet<quint32> MissionControlDetector::baseline(const QList<WindowSnapshot>& windows, const QList<QRectF>& displays)
{
    QSet<quint32> ids;
    for (const WindowSnapshot& w : windows)
        if (dockCovering(w, displays))
            ids.insert(w.id);
    return ids;
}

bool MissionControlDetector::isOpen(const QSet<quint32>& base, const QList<WindowSnapshot>& current,
                                    const QList<QRectF>& displays)
{
    int count = 0;
    for (const WindowSnapshot& w : current)
        if (w.layer >= 0 && !base.contains(w.id) && dockCovering(w, displays))
            ++count;
    return count > 1;
}

}  // namespace qv::snap
