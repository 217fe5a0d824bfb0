#include "WindowKit/RegisteredWindow.h"

#include <algorithm>
#include <cmath>

#include "WindowKit/Geometry.h"
#include "WindowKit/WindowInfo.h"

namespace qv::windowkit {

RegisteredWindow RegisteredWindow::fromInfo(const WindowInfo& info)
{
    return {
        .handle = info.handle,
        .title = info.title,
        .appName = info.appName,
        .appBundleID = info.bundleID.value_or(QString()),
        .frame = info.frame,
        .isResizable = info.isResizable,
        .isMinimized = info.isMinimized,
        .isOnCurrentSpace = info.isOnCurrentSpace,
        .isHiddenApp = false,
        .subrole = info.subrole,
    };
}

WindowInfo RegisteredWindow::info() const
{
    return {
        .handle = handle,
        .title = title,
        .appName = appName,
        .bundleID = appBundleID.isEmpty() ? std::nullopt : std::optional(appBundleID),
        .frame = frame,
        .isResizable = isResizable,
        .minSize = std::nullopt,
        .isMinimized = isMinimized,
        .isOnCurrentSpace = isOnCurrentSpace,
        .subrole = subrole,
    };
}

bool RegisteredWindow::hasStandardWindowSubrole() const
{
    if (!subrole)
        return handle.axToken == WindowHandle::noAXElement;
    return *subrole == standardWindowSubrole;
}

bool RegisteredWindow::isAuxiliaryBand(const RegisteredWindow& other) const
{
    constexpr qreal edgeTolerance = 2.0;
    if (handle == other.handle || handle.ownerPID != other.handle.ownerPID)
        return false;
    if (isMinimized || other.isMinimized)
        return false;
    if (!title.trimmed().isEmpty() && title != other.title)
        return false;
    const QRectF a = frame.normalized();
    const QRectF b = other.frame.normalized();
    if (!(a.height() > 0 && b.height() > 0 && b.height() >= 2 * a.height()))
        return false;
    if (!(std::abs(a.left() - b.left()) <= edgeTolerance && std::abs(a.right() - b.right()) <= edgeTolerance))
        return false;
    if (!(a.top() <= b.top() + a.height()))
        return false;
    return b.top() + edgeTolerance < a.bottom() && a.bottom() <= b.bottom() + edgeTolerance;
}

QList<RegisteredWindow> RegisteredWindow::withoutAuxiliaryBands(const QList<RegisteredWindow>& windows)
{
    QList<RegisteredWindow> kept;
    kept.reserve(windows.size());
    for (const auto& candidate : windows) {
        const bool isBand = std::any_of(windows.cbegin(), windows.cend(), [&candidate](const RegisteredWindow& w) {
            return candidate.isAuxiliaryBand(w);
        });
        if (!isBand)
            kept.append(candidate);
    }
    return kept;
}

bool operator==(const RegisteredWindow& a, const RegisteredWindow& b)
{
    return a.handle == b.handle && a.title == b.title && a.appName == b.appName && a.appBundleID == b.appBundleID
           && geometry::sameRect(a.frame, b.frame) && a.isResizable == b.isResizable && a.isMinimized == b.isMinimized
           && a.isOnCurrentSpace == b.isOnCurrentSpace && a.isHiddenApp == b.isHiddenApp && a.subrole == b.subrole;
}

}  // namespace qv::windowkit
