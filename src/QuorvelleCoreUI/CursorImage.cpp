#include "QuorvelleCoreUI/CursorImage.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace qv {

namespace {

xcb_connection_t* qtConnection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool xfixesReady(xcb_connection_t* c)
{
    // The version must be asked once per connection before any other XFixes request.
    static bool ready = [c] {
        xcb_xfixes_query_version_reply_t* reply =
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
        const bool ok = reply && reply->major_version >= 1;
        std::free(reply);
        return ok;
    }();
    return ready;
}

} // namespace

std::optional<CursorImage> CursorImage::current()
{
    xcb_connection_t* c = qtConnection();
    if (!c || !xfixesReady(c))
        return std::nullopt;
    xcb_xfixes_get_cursor_image_reply_t* reply = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint rootPosition(reply->x, reply->y);
    CursorImage image{rootPosition, QPoint(reply->xhot, reply->yhot), QSize(reply->width, reply->height)};
    std::free(reply);
    // Root pixels to logical pixels, with the ratio of the screen under the pointer.
    qreal ratio = 1;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect native(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
        if (native.contains(rootPosition)) {
            ratio = screen->devicePixelRatio();
            break;
        }
    }
    if (ratio != 1) {
        image.position = (QPointF(image.position) / ratio).toPoint();
        image.hotSpot = (QPointF(image.hotSpot) / ratio).toPoint();
        image.size = (QSizeF(image.size) / ratio).toSize();
    }
    return image;
}

} // namespace qv
