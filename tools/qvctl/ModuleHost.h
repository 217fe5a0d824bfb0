#pragma once

#include <memory>

#include "Agent/AppDelegate.h"
#include "QuorvelleUI/ModuleServices.h"

namespace qv {
class SettingsStore;
class SystemSettingControlling;
}  // namespace qv

namespace qv::windowkit {
class GroupProviderRegistry;
class ThumbnailCache;
class WindowEventHub;
class WindowRegistry;
class WindowRegistryFeeder;
}  // namespace qv::windowkit

namespace qvctl {

/// What a module gets in the agent, made as the agent makes it (its X11 window layer, a registry fed from it, the
/// thumbnail cache, the system-settings controller), for the verbs that run a module on the session's display.
class ModuleHost {
public:
    /// None when there is no display.
    static std::unique_ptr<ModuleHost> create(std::unique_ptr<qv::SettingsStore> settings);
    ~ModuleHost();

    qv::SettingsStore& settings() { return *m_settings; }
    const qv::agent::ModuleServices& services() const { return *m_services; }

    /// Starts feeding the registry; the destructor stops it and the window observation.
    void start();

private:
    ModuleHost() = default;

    qv::agent::AppDelegate::WindowLayer m_layer;
    std::unique_ptr<qv::SettingsStore> m_settings;
    std::unique_ptr<qv::windowkit::WindowEventHub> m_hub;
    std::unique_ptr<qv::windowkit::WindowRegistry> m_registry;
    std::unique_ptr<qv::windowkit::WindowRegistryFeeder> m_feeder;
    std::unique_ptr<qv::windowkit::ThumbnailCache> m_cache;
    std::unique_ptr<qv::SystemSettingControlling> m_systemSettings;
    std::unique_ptr<qv::windowkit::GroupProviderRegistry> m_groups;
    std::unique_ptr<qv::agent::ModuleServices> m_services;
};

}  // namespace qvctl
