#include "WindowKitX11/X11Stacking.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace qv::windowkit {

void stackDirectlyBelow(quint32 lower, quint32 upper)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    const quint32 values[] = {upper, XCB_STACK_MODE_BELOW};
    xcb_configure_window(x11->connection(), lower, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(x11->connection());
}

}  // namespace qv::windowkit
