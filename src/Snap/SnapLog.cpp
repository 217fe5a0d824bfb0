#include "Snap/SnapLog.h"

#include <cmath>

#include <QStringList>

#include "QuorvelleCore/Foundation/Log.h"
#include "WindowKit/Geometry.h"

namespace qv::snap {

namespace {

// 2^63: the exclusive bound of qint64 as a double.
constexpr double kInt64Bound = 9223372036854775808.0;
constexpr double kMatchTolerance = 1.0;

QString integerText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const double truncated = std::trunc(value);
    if (truncated >= -kInt64Bound && truncated < kInt64Bound)
        return QString::number(qint64(truncated));
    return QString::asprintf("%.0f", truncated);
}

}  // namespace

const QLoggingCategory& SnapLog::log()
{
    return lcSnap();
}

QString SnapLog::describeLabeled(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    return QString::asprintf("x=%.1f y=%.1f w=%.1f h=%.1f", r.x(), r.y(), r.width(), r.height());
}

QString SnapLog::describe(const QRectF& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(integerText(rect.x()), integerText(rect.y()), integerText(std::abs(rect.width())),
             integerText(std::abs(rect.height())));
}

QString SnapLog::describe(const Divider& divider)
{
    const char* axis = divider.axis == Axis::vertical ? "vertical" : "horizontal";
    return QString::asprintf("%s@%.3f", axis, divider.position);
}

QString SnapLog::describe(const windowkit::WindowHandle& window)
{
    if (window.id)
        return QStringLiteral("id=") + QString::number(*window.id);
    return QStringLiteral("tok=") + QString::number(window.axToken);
}

QString SnapLog::describe(std::span<const GroupManager::FrameApplication> applications)
{
    QStringList entries;
    for (const auto& a : applications)
        entries.append(QStringLiteral("%1 pedido=%2 aplicado=%3 %4")
                           .arg(describe(a.window), describe(a.requested), describe(a.applied),
                                windowkit::geometry::edgesWithin(a.requested, a.applied, kMatchTolerance)
                                    ? QStringLiteral("ok")
                                    : QStringLiteral("DIFERE")));
    return entries.join(QStringLiteral(" | "));
}

QString SnapLog::frameMismatch(qint32 pid, std::optional<quint32> window, const QRectF& requested,
                               const QRectF& applied)
{
    return QStringLiteral("encaixe divergente — pid %1 janela %2: pedido %3 aplicado %4")
        .arg(QString::number(pid), window ? QString::number(*window) : QStringLiteral("?"), describeLabeled(requested),
             describeLabeled(applied));
}

QString SnapLog::overlayDismissed(qint64 groupID, const QString& reason)
{
    return QStringLiteral("overlay descartado grupo=%1 motivo=%2").arg(QString::number(groupID), reason);
}

QString SnapLog::overlayDismissedGroupDissolved(qint64 groupID)
{
    return overlayDismissed(groupID, QStringLiteral("grupo dissolvido"));
}

QString SnapLog::nativeTilingRestoreFailed(const QString& description)
{
    return QStringLiteral("falha ao devolver o tiling nativo: ") + description;
}

}  // namespace qv::snap
