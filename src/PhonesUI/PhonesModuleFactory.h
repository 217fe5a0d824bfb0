#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "Phones/ExtensionConnector.h"
#include "Phones/PhoneDomainCoordinator.h"
#include "Phones/PhonesSchedule.h"
#include "Phones/PreservedUploads.h"
#include "PhonesUI/PhonesModule.h"

namespace qv {
class SettingsStore;
}

namespace qv::agent {
struct ModuleServices;
}

namespace qv::phones {

class DeviceWatching;
class DomainRegistering;
class ExtensionServiceOpening;
class PhoneNotifying;

/// What `makePhonesModule` builds may be put in place of, for tests and qvctl; every member left empty gets its
/// production default.
struct PhonesModuleParts {
    /// None: a `DeviceWatcher` over udev.
    std::unique_ptr<DeviceWatching> watcher;
    /// None: a `DomainRegistrar` at the standard locations, which also gives the default opener its registry and
    /// starts the domains' programs for the connector.
    std::shared_ptr<DomainRegistering> registrar;
    /// None: a `FileProviderServiceOpener` over the built registrar's registry, or the standard one when a registrar
    /// was given.
    std::shared_ptr<ExtensionServiceOpening> opener;
    /// Empty: the built registrar's `ExtensionConnector::systemSignal`, or nothing when a registrar was given.
    ExtensionConnector::SignalWorkingSet signalWorkingSet;
    /// None: a `SystemPhoneNotifier` on the session bus.
    std::shared_ptr<PhoneNotifying> notifier;
    /// None: the rescue into a free folder of the user's Downloads.
    std::optional<PreservedUploadsRescuer> rescuer;
    /// The coordinator's timers; empty: the continuous clock, on the main thread.
    Schedule schedule;
    std::chrono::nanoseconds removalGrace = PhoneDomainCoordinator::removalGrace;
};

/// The phones module as the agent's module list builds it: over the settings store alone, every collaborator at its
/// production default. The observers of the file-domain program's start notice and of the explorer's
/// catalogue-refresh request listen from here on; no device is watched before the module starts.
std::shared_ptr<PhonesModule> makePhonesModule(const agent::ModuleServices& services);
/// The same over the given parts.
std::shared_ptr<PhonesModule> makePhonesModule(SettingsStore& settings, PhonesModuleParts parts = {});

}  // namespace qv::phones
