#include "PhonesUI/PhonesModuleFactory.h"

#include <QCoreApplication>

#include "Phones/DeviceWatcher.h"
#include "Phones/DomainRegistrar.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/ExtensionLaunch.h"
#include "Phones/IdentityStore.h"
#include "Phones/PhonesService.h"
#include "PhonesThumbnails/ThumbnailRenderer.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Bus/PhoneCatalogRefresh.h"
#include "QuorvelleUI/ModuleServices.h"

namespace qv::phones {

std::shared_ptr<PhonesModule> makePhonesModule(const agent::ModuleServices& services)
{
    return makePhonesModule(services.settings);
}

std::shared_ptr<PhonesModule> makePhonesModule(SettingsStore& settings, PhonesModuleParts parts)
{
    auto service = std::make_shared<PhonesService>(
        IdentityStore(IdentityStore::defaultDirectory()), PhonesService::defaultTransferDirectory(),
        ThumbnailRendering{&phonescore::ThumbnailRenderer::hasThumbnail, &phonescore::ThumbnailRenderer::render});

    // The registrar comes first: the production opener and working-set signal are its own.
    std::shared_ptr<DomainRegistering> registrar = std::move(parts.registrar);
    QString registryPath = DomainLocations::standard().registryPath();
    ExtensionConnector::SignalWorkingSet signalWorkingSet = std::move(parts.signalWorkingSet);
    if (!registrar) {
        auto built = std::make_shared<DomainRegistrar>(DomainRegistrar::Options{});
        registryPath = built->locations().registryPath();
        if (!signalWorkingSet)
            signalWorkingSet = ExtensionConnector::systemSignal(built.get());
        registrar = std::move(built);
    }
    if (!signalWorkingSet)
        signalWorkingSet = [](const QString&, const QString&) {};
    std::shared_ptr<ExtensionServiceOpening> opener = std::move(parts.opener);
    if (!opener)
        opener = std::make_shared<FileProviderServiceOpener>(registryPath);
    // Listening for the program's start notice from now on, whether or not the module ever starts.
    auto connector = std::make_unique<ExtensionConnector>(
        service, std::move(opener), Schedule(), std::move(signalWorkingSet),
        std::make_shared<DarwinLaunchObserver>(phonesxpc::PhonesXPCInterface::extensionUpNotificationText()));

    // The coordinator's timed actions check that it still exists; the application outlives it.
    Schedule schedule = parts.schedule ? std::move(parts.schedule) : continuousSchedule(QCoreApplication::instance());
    std::unique_ptr<DeviceWatching> watcher = std::move(parts.watcher);
    if (!watcher)
        watcher = std::make_unique<DeviceWatcher>();
    PhoneDomainCoordinator::Collaborators c{
        std::move(watcher),
        std::move(registrar),
        std::move(service),
        std::move(connector),
        std::move(schedule),
        parts.removalGrace,
        std::make_shared<DarwinLaunchObserver>(PhoneCatalogRefresh::notificationName),
    };
    auto coordinator = std::make_unique<PhoneDomainCoordinator>(settings, std::move(c));

    PhonesModule::Collaborators m;
    m.coordinator = std::move(coordinator);
    m.notifier = std::move(parts.notifier);
    m.rescuer = std::move(parts.rescuer);
    return std::make_shared<PhonesModule>(settings, std::move(m));
}

}  // namespace qv::phones
