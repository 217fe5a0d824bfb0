#pragma once

#include <QtGlobal>

namespace qv::windowkit {

/// Screen measures shared by every panel that converts between window space and the bottom-up space, so that
/// none computes its own.
class ScreenFrames final {
public:
    ScreenFrames() = delete;

    /// Height of Qt's primary screen in logical pixels; 0 without a screen (or without a GUI application).
    static qreal primaryHeight();
};

}  // namespace qv::windowkit
