#include "ModuleHost.h"

#include <limits>

#include "Agent/AgentApp.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowObserving.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qvctl {

std::unique_ptr<ModuleHost> ModuleHost::create(std::unique_ptr<qv::SettingsStore> settings)
{
    auto layer = qv::agent::AgentApp::x11WindowLayer();
    if (!layer)
        return nullptr;
    std::unique_ptr<ModuleHost> host(new ModuleHost);
    host->m_layer = std::move(*layer);
    host->m_settings = std::move(settings);
    const qv::agent::AppDelegate::WindowLayer& l = host->m_layer;
    host->m_hub = std::make_unique<qv::windowkit::WindowEventHub>(*l.observer);
    host->m_registry = std::make_unique<qv::windowkit::WindowRegistry>();
    host->m_feeder = std::make_unique<qv::windowkit::WindowRegistryFeeder>(
        *host->m_registry, *l.windows, *host->m_hub, *l.thumbnails, *l.scheduler, l.hiddenProcesses, l.activations);
    host->m_cache = std::make_unique<qv::windowkit::ThumbnailCache>(30.0, std::numeric_limits<double>::infinity(), 512,
                                                                    qv::windowkit::ThumbnailCache::defaultMaxBytes);
    host->m_systemSettings = qv::agent::AppDelegate::Services::production({}, {}).systemSettings(*host->m_settings);
    host->m_groups = std::make_unique<qv::windowkit::GroupProviderRegistry>();
    host->m_services = std::make_unique<qv::agent::ModuleServices>(qv::agent::ModuleServices{
        *host->m_settings, *l.windows, *host->m_hub, *host->m_registry, *l.thumbnails, *host->m_cache,
        *host->m_systemSettings, *host->m_groups, l.processIcons, l.usableScreens});
    return host;
}

ModuleHost::~ModuleHost()
{
    if (m_feeder)
        m_feeder->stop();
    if (m_layer.observer)
        m_layer.observer->stop();
}

void ModuleHost::start()
{
    m_feeder->start();
}

}  // namespace qvctl
