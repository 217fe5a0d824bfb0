#include "WindowKit/WindowInfo.h"

#include "WindowKit/Geometry.h"

namespace qv::windowkit {

QString WindowInfo::diagnosticFields() const
{
    return QStringLiteral("sub=") + subrole.value_or(QStringLiteral("nil")) + QStringLiteral("\tcg=")
           + (handle.axToken == WindowHandle::noAXElement ? QStringLiteral("sim") : QStringLiteral("não"));
}

bool operator==(const WindowInfo& a, const WindowInfo& b)
{
    return a.handle == b.handle && a.title == b.title && a.appName == b.appName && a.bundleID == b.bundleID
           && geometry::sameRect(a.frame, b.frame) && a.isResizable == b.isResizable
           && geometry::sameSize(a.minSize, b.minSize) && a.isMinimized == b.isMinimized
           && a.isOnCurrentSpace == b.isOnCurrentSpace && a.subrole == b.subrole;
}

}  // namespace qv::windowkit
