#include "QuorvelleCoreUI/CursorImage.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "PlatformX11/XcbConnection.h"

namespace qv {

namespace {

using platform::XcbConnection;

bool onX11()
{
    return qApp && qApp->nativeInterface<QNativeInterface::QX11Application>();
}

/// A connection of the cursor image's own, opened at the first question and closed with the application: Qt's
/// connection is read by a thread of its own, which a bounded wait on the same socket could not see.
struct CursorConnection {
    QPointer<XcbConnection> connection;
    bool hasXfixes = false;
};

XcbConnection* xfixesConnection()
{
    static CursorConnection cursor;
    if (!cursor.connection) {
        auto opened = XcbConnection::open();
        if (!opened)
            return nullptr;
        cursor.connection = opened->release();
        cursor.connection->setParent(QCoreApplication::instance());
        // The version must be asked once per connection before any other XFixes request.
        const auto deadline = XcbConnection::Deadline::fromNow();
        cursor.hasXfixes = false;
        if (cursor.connection->extension(&xcb_xfixes_id, deadline)) {
            const auto version = cursor.connection->reply<xcb_xfixes_query_version_reply_t>(
                xcb_xfixes_query_version(cursor.connection->raw(), XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                deadline);
            cursor.hasXfixes = version && version->major_version >= 1;
        }
    }
    return cursor.hasXfixes ? cursor.connection.data() : nullptr;
}

}  // namespace

std::optional<CursorImage> CursorImage::current()
{
    XcbConnection* connection = onX11() ? xfixesConnection() : nullptr;
    if (!connection)
        return std::nullopt;
    const auto reply = connection->reply<xcb_xfixes_get_cursor_image_reply_t>(
        xcb_xfixes_get_cursor_image(connection->raw()), XcbConnection::Deadline::fromNow());
    if (!reply)
        return std::nullopt;
    const QPoint rootPosition(reply->x, reply->y);
    CursorImage image{rootPosition, QPoint(reply->xhot, reply->yhot), QSize(reply->width, reply->height)};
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

}  // namespace qv
