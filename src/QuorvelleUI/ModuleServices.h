#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QList>
#include <QRectF>

#include "WindowKit/WindowInfo.h"

namespace qv {
class SettingsStore;
class SystemSettingControlling;
}  // namespace qv

namespace qv::windowkit {
class GroupProviderRegistry;
class ThumbnailCache;
class ThumbnailImageProviding;
class WindowEventHub;
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::agent {

/// An application's icon by process, from its windows' desktop entries or the windows' own icons.
using ProcessIcons = std::function<std::optional<QImage>(qint32 pid, const QList<windowkit::WindowInfo>& windows)>;
/// The screens' usable areas in top-left logical pixels, primary first.
using UsableScreens = std::function<QList<QRectF>()>;

/// The delegate's shared services as every module factory receives them. References only: the delegate owns
/// the services for the life of the process, and one record serves the whole registration.
struct ModuleServices {
    SettingsStore& settings;
    windowkit::WindowService& windows;
    windowkit::WindowEventHub& windowEvents;
    windowkit::WindowRegistry& windowRegistry;
    windowkit::ThumbnailImageProviding& thumbnails;
    windowkit::ThumbnailCache& cache;
    SystemSettingControlling& systemSettings;
    windowkit::GroupProviderRegistry& groupProviders;
    /// Empty where the window layer has no icons: modules then show none.
    const ProcessIcons& processIcons;
    /// Empty where the window layer has no screen geometry: modules then ask Qt's screens.
    const UsableScreens& usableScreens;
};

}  // namespace qv::agent
