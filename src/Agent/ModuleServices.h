#pragma once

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
};

}  // namespace qv::agent
