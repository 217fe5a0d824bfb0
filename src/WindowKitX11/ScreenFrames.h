#pragma once

#include <QList>
#include <QRectF>
#include <QtGlobal>

namespace qv::windowkit {

class X11WindowService;

/// Screen measures shared by every panel that converts between window space and the bottom-up space, so that
/// none computes its own.
class ScreenFrames final {
public:
    ScreenFrames() = delete;

    /// One of Qt's screens in the bottom-up space.
    struct Screen {
        QRectF frame;
        QRectF usable;
    };

    /// Height of Qt's primary screen in logical pixels; 0 without a screen (or without a GUI application).
    static qreal primaryHeight();
    /// Qt's screens, the primary first and the others in Qt's order, in the bottom-up space against the primary
    /// screen's height.
    static QList<Screen> primaryFirst();
    /// The usable frame of every monitor in Qt logical pixels, primary first, then the others in the layout's
    /// order: the area the service's `usableFrame` and `fill` use, so that a snap and a fill agree. Empty when the
    /// layout cannot be read.
    static QList<QRectF> usable(X11WindowService& service);
};

}  // namespace qv::windowkit
