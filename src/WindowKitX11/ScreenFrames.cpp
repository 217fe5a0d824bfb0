#include "WindowKitX11/ScreenFrames.h"

#include <QGuiApplication>
#include <QScreen>

#include "WindowKitX11/ScreenLayout.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

qreal ScreenFrames::primaryHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

QList<QRectF> ScreenFrames::usable(X11WindowService& service)
{
    const ScreenLayout layout = ScreenLayout::read(service.connection());
    QList<QRectF> primary;
    QList<QRectF> others;
    for (qsizetype i = 0; i < layout.monitors.size(); ++i) {
        const QRectF frame = service.scale().toLogical(layout.usableArea(i));
        (layout.monitors[i].primary && primary.isEmpty() ? primary : others).append(frame);
    }
    return primary + others;
}

}  // namespace qv::windowkit
