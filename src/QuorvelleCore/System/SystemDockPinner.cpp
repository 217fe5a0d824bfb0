#include "QuorvelleCore/System/SystemDockPinner.h"

#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "QuorvelleCore/System/DockPersistentApps.h"
#include "QuorvelleCore/System/DockPreferencesStoring.h"

namespace qv {

namespace {

std::optional<QString> installedLocation(const SatelliteDescriptor& d)
{
    const auto copy = SatelliteInstaller::installedCopy(d, SatelliteLocations::standard());
    return copy ? std::optional(copy->location) : std::nullopt;
}

}  // namespace

SystemDockPinner::SystemDockPinner(std::shared_ptr<DockPreferencesStoring> store, Locator locate)
    : m_store(std::move(store)), m_locate(locate ? std::move(locate) : Locator(installedLocation))
{
}

void SystemDockPinner::pin(const SatelliteDescriptor& descriptor)
{
    if (!m_locate(descriptor))
        return;
    auto apps = m_store->persistentApps();
    if (!apps)
        return;
    for (const QString& entry : *apps) {
        if (DockPersistentApps::matches(entry, descriptor.bundleID))
            return;
    }
    apps->append(DockPersistentApps::entry(descriptor.bundleID));
    m_store->setPersistentApps(*apps);
    m_store->restartDock();
}

void SystemDockPinner::unpin(const SatelliteDescriptor& descriptor)
{
    auto apps = m_store->persistentApps();
    if (!apps)
        return;
    const auto removed =
        apps->removeIf([&](const QString& entry) { return DockPersistentApps::matches(entry, descriptor.bundleID); });
    if (removed == 0)
        return;
    m_store->setPersistentApps(*apps);
    m_store->restartDock();
}

}  // namespace qv
