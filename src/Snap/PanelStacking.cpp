#include "Snap/PanelStacking.h"

#include <QGuiApplication>
#include <QWidget>

#include "WindowKitX11/X11Stacking.h"

namespace qv::snap {

void stackDirectlyBelow(QWidget& lower, const QWidget& upper)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !lower.isVisible() || !upper.isVisible())
        return;
    windowkit::stackDirectlyBelow(quint32(lower.winId()), quint32(upper.winId()));
}

}  // namespace qv::snap
