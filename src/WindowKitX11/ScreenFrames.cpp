#include "WindowKitX11/ScreenFrames.h"

#include <QGuiApplication>
#include <QScreen>

#include "WindowKit/CoordinateSpace.h"
#include "WindowKitX11/ScreenLayout.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit {

qreal ScreenFrames::primaryHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

QList<ScreenFrames::Screen> ScreenFrames::primaryFirst()
{
    QList<QScreen*> all = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary && all.removeOne(primary))
        all.prepend(primary);
    const qreal height = primaryHeight();
    QList<Screen> out;
    for (const QScreen* s : std::as_const(all))
        out.append({CoordinateSpace::toAppKit(QRectF(s->geometry()), height),
                    CoordinateSpace::toAppKit(QRectF(s->availableGeometry()), height)});
    return out;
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
