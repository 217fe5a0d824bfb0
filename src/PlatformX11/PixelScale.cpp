#include "PlatformX11/PixelScale.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QScreen>

namespace qv::platform {

namespace {

int clampedRound(qreal value, int low, int high)
{
    // Clamped before the conversion, so that huge values never overflow an int.
    return static_cast<int>(std::lround(std::clamp(value, static_cast<qreal>(low), static_cast<qreal>(high))));
}

}  // namespace

PixelScale::PixelScale(qreal devicePixelRatio)
    : m_ratio(std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0)
{
}

PixelScale PixelScale::fromApplication()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        return PixelScale(QGuiApplication::primaryScreen()->devicePixelRatio());
    return PixelScale(1.0);
}

QRectF PixelScale::toLogical(const QRect& root) const
{
    return toLogical(QRectF(root));
}

QRectF PixelScale::toLogical(const QRectF& root) const
{
    return QRectF(root.x() / m_ratio, root.y() / m_ratio, root.width() / m_ratio, root.height() / m_ratio);
}

QPointF PixelScale::toLogical(const QPointF& root) const
{
    return root / m_ratio;
}

QPointF PixelScale::toRoot(const QPointF& logical) const
{
    return logical * m_ratio;
}

std::optional<QRect> PixelScale::toRoot(const QRectF& logical) const
{
    const qreal values[] = {logical.x(), logical.y(), logical.width(), logical.height()};
    if (!std::all_of(std::begin(values), std::end(values), [](qreal v) { return std::isfinite(v); }))
        return std::nullopt;
    const int x = clampedRound(logical.x() * m_ratio, minCoordinate, maxCoordinate);
    const int y = clampedRound(logical.y() * m_ratio, minCoordinate, maxCoordinate);
    const int width = clampedRound(logical.width() * m_ratio, 1, maxExtent);
    const int height = clampedRound(logical.height() * m_ratio, 1, maxExtent);
    return QRect(x, y, width, height);
}

}  // namespace qv::platform
