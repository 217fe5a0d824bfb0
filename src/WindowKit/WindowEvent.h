#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "WindowKit/WindowHandle.h"
#include "WindowKit/WindowInfo.h"

namespace qv::windowkit {

namespace windowevent {

/// A window appeared, fully described.
struct Created {
    WindowInfo info;
    friend bool operator==(const Created&, const Created&) = default;
};
/// An element of a process went away. For an element that was not a known window the handle has no
/// number, the process as owner and no token.
struct Destroyed {
    WindowHandle handle;
    friend bool operator==(const Destroyed&, const Destroyed&) = default;
};
struct Minimized {
    WindowHandle handle;
    friend bool operator==(const Minimized&, const Minimized&) = default;
};
struct Deminimized {
    WindowHandle handle;
    friend bool operator==(const Deminimized&, const Deminimized&) = default;
};
struct Moved {
    WindowHandle handle;
    friend bool operator==(const Moved&, const Moved&) = default;
};
struct Resized {
    WindowHandle handle;
    friend bool operator==(const Resized&, const Resized&) = default;
};
struct TitleChanged {
    WindowHandle handle;
    QString title;
    friend bool operator==(const TitleChanged&, const TitleChanged&) = default;
};
/// The window became its application's focused window.
struct Focused {
    WindowHandle handle;
    friend bool operator==(const Focused&, const Focused&) = default;
};
/// An application launched, whatever its kind.
struct AppLaunched {
    qint32 pid = 0;
    std::optional<QString> bundleID;
    friend bool operator==(const AppLaunched&, const AppLaunched&) = default;
};
struct AppTerminated {
    qint32 pid = 0;
    friend bool operator==(const AppTerminated&, const AppTerminated&) = default;
};
struct AppHidden {
    qint32 pid = 0;
    friend bool operator==(const AppHidden&, const AppHidden&) = default;
};
struct AppUnhidden {
    qint32 pid = 0;
    friend bool operator==(const AppUnhidden&, const AppUnhidden&) = default;
};
/// The active Space changed.
struct SpaceChanged {
    friend bool operator==(const SpaceChanged&, const SpaceChanged&) = default;
};
/// Displays, resolutions or their arrangement changed.
struct ScreensChanged {
    friend bool operator==(const ScreensChanged&, const ScreensChanged&) = default;
};

using Variant = std::variant<Created, Destroyed, Minimized, Deminimized, Moved, Resized, TitleChanged, Focused,
                             AppLaunched, AppTerminated, AppHidden, AppUnhidden, SpaceChanged, ScreensChanged>;

}  // namespace windowevent

/// What happens to windows and applications, as a window source reports it. Visit with std::visit.
class WindowEvent : public windowevent::Variant {
public:
    using windowevent::Variant::Variant;

    using Created = windowevent::Created;
    using Destroyed = windowevent::Destroyed;
    using Minimized = windowevent::Minimized;
    using Deminimized = windowevent::Deminimized;
    using Moved = windowevent::Moved;
    using Resized = windowevent::Resized;
    using TitleChanged = windowevent::TitleChanged;
    using Focused = windowevent::Focused;
    using AppLaunched = windowevent::AppLaunched;
    using AppTerminated = windowevent::AppTerminated;
    using AppHidden = windowevent::AppHidden;
    using AppUnhidden = windowevent::AppUnhidden;
    using SpaceChanged = windowevent::SpaceChanged;
    using ScreensChanged = windowevent::ScreensChanged;

    const windowevent::Variant& variant() const { return *this; }

    template <class Case>
    bool is() const
    {
        return std::holds_alternative<Case>(variant());
    }

    /// The case's name as the events are logged ("created", "moved", ...).
    QString name() const;

    friend bool operator==(const WindowEvent& a, const WindowEvent& b) { return a.variant() == b.variant(); }
};

}  // namespace qv::windowkit
