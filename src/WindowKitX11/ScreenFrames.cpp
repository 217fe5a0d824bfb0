#include "WindowKitX11/ScreenFrames.h"

#include <QGuiApplication>
#include <QScreen>

namespace qv::windowkit {

qreal ScreenFrames::primaryHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

}  // namespace qv::windowkit
