#pragma once

#include <optional>

#include <QLatin1String>
#include <QList>
#include <QRectF>
#include <QString>

#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

struct WindowInfo;

/// One entry of the window registry.
struct RegisteredWindow {
    static constexpr QLatin1String standardWindowSubrole{"AXStandardWindow"};

    WindowHandle handle;
    QString title;
    QString appName;
    /// Empty when the application has none; never absent.
    QString appBundleID;
    /// Window space (top-left origin, y downwards).
    QRectF frame;
    bool isResizable = false;
    bool isMinimized = false;
    bool isOnCurrentSpace = false;
    bool isHiddenApp = false;
    std::optional<QString> subrole;

    /// Copies the shared fields; not hidden; the minimum size is not kept.
    static RegisteredWindow fromInfo(const WindowInfo& info);
    /// Back to a description: an empty bundle identifier becomes absent, no minimum size.
    WindowInfo info() const;

    /// Without a subrole, a window known only from the window list counts as standard.
    bool hasStandardWindowSubrole() const;

    /// Whether this entry is a low band of the same application lying along the top of `other`, a window
    /// at least twice as tall: same process, neither minimised, blank or equal title, left and right
    /// edges within 2, and this entry's bottom within the top part of `other`.
    bool isAuxiliaryBand(const RegisteredWindow& other) const;

    /// The list without the entries that are bands of another entry of the list, order kept.
    static QList<RegisteredWindow> withoutAuxiliaryBands(const QList<RegisteredWindow>& windows);

    /// All ten fields; frames exactly.
    friend bool operator==(const RegisteredWindow& a, const RegisteredWindow& b);
};

}  // namespace qv::windowkit
