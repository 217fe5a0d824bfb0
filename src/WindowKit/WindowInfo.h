#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

/// Describes one window. Frames are in the global top-left space: Qt logical pixels, origin at the
/// top-left corner of the primary screen, y growing downwards.
struct WindowInfo {
    WindowHandle handle;
    QString title;
    QString appName;
    /// The owning application's identity (its desktop-file id); absent when it has none or cannot be found.
    std::optional<QString> bundleID;
    QRectF frame;
    bool isResizable = false;
    /// Never filled in by the production service.
    std::optional<QSizeF> minSize;
    bool isMinimized = false;
    bool isOnCurrentSpace = false;
    /// "AXStandardWindow", "AXDialog", ...; absent when it could be neither read nor inferred.
    std::optional<QString> subrole;

    /// One diagnostic line: "sub=<subrole or nil>", a tab, "cg=<sim when list-only, não otherwise>".
    QString diagnosticFields() const;

    /// All ten fields; rectangles and sizes compared exactly.
    friend bool operator==(const WindowInfo& a, const WindowInfo& b);
};

}  // namespace qv::windowkit
