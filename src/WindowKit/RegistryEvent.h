#pragma once

#include <variant>

#include <QList>
#include <QRectF>
#include <QString>

#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowHandle.h"

namespace qv::windowkit {

namespace registryevent {

/// Goes to the front, replacing the entry that matches its handle.
struct WindowCreated {
    RegisteredWindow window;
    friend bool operator==(const WindowCreated&, const WindowCreated&) = default;
};
struct WindowDestroyed {
    WindowHandle handle;
    friend bool operator==(const WindowDestroyed&, const WindowDestroyed&) = default;
};
struct Minimized {
    WindowHandle handle;
    friend bool operator==(const Minimized&, const Minimized&) = default;
};
struct Deminimized {
    WindowHandle handle;
    friend bool operator==(const Deminimized&, const Deminimized&) = default;
};
struct TitleChanged {
    WindowHandle handle;
    QString title;
    friend bool operator==(const TitleChanged&, const TitleChanged&) = default;
};
struct FrameChanged {
    WindowHandle handle;
    QRectF frame;
    friend bool operator==(const FrameChanged& a, const FrameChanged& b);
};
/// Moves the matching entry to the front.
struct Focused {
    WindowHandle handle;
    friend bool operator==(const Focused&, const Focused&) = default;
};
struct AppHidden {
    QString bundleID;
    friend bool operator==(const AppHidden&, const AppHidden&) = default;
};
struct AppUnhidden {
    QString bundleID;
    friend bool operator==(const AppUnhidden&, const AppUnhidden&) = default;
};
/// Moves the application's most recent entry to the front.
struct AppActivated {
    QString bundleID;
    friend bool operator==(const AppActivated&, const AppActivated&) = default;
};
/// The windows on the current Space now; every other entry is off it.
struct SpaceChanged {
    QList<WindowHandle> onCurrentSpace;
    friend bool operator==(const SpaceChanged&, const SpaceChanged&) = default;
};

using Variant = std::variant<WindowCreated, WindowDestroyed, Minimized, Deminimized, TitleChanged, FrameChanged,
                             Focused, AppHidden, AppUnhidden, AppActivated, SpaceChanged>;

}  // namespace registryevent

/// What callers tell the window registry.
class RegistryEvent : public registryevent::Variant {
public:
    using registryevent::Variant::Variant;

    using WindowCreated = registryevent::WindowCreated;
    using WindowDestroyed = registryevent::WindowDestroyed;
    using Minimized = registryevent::Minimized;
    using Deminimized = registryevent::Deminimized;
    using TitleChanged = registryevent::TitleChanged;
    using FrameChanged = registryevent::FrameChanged;
    using Focused = registryevent::Focused;
    using AppHidden = registryevent::AppHidden;
    using AppUnhidden = registryevent::AppUnhidden;
    using AppActivated = registryevent::AppActivated;
    using SpaceChanged = registryevent::SpaceChanged;

    const registryevent::Variant& variant() const { return *this; }

    friend bool operator==(const RegistryEvent& a, const RegistryEvent& b) { return a.variant() == b.variant(); }
};

}  // namespace qv::windowkit
