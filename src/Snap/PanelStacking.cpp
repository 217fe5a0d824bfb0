#include "Snap/PanelStacking.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace qv::snap {

void stackDirectlyBelow(QWidget& lower, const QWidget& upper)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !lower.isVisible() || !upper.isVisible())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    const quint32 values[] = {quint32(upper.winId()), XCB_STACK_MODE_BELOW};
    xcb_configure_window(x11->connection(), quint32(lower.winId()),
                         XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(x11->connection());
}

}  // namespace qv::snap
