#include "WindowKit/GroupProviderRegistry.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/MainThread.h"
#include "WindowKit/WindowGroupProviding.h"

namespace qv::windowkit {

qsizetype GroupProviderRegistry::providerCount() const
{
    return m_providers.size();
}

void GroupProviderRegistry::registerProvider(std::shared_ptr<WindowGroupProviding> provider)
{
    QV_ASSERT_MAIN_THREAD();
    if (!provider || m_providers.contains(provider))
        return;
    m_providers.append(std::move(provider));
}

void GroupProviderRegistry::unregisterProvider(const std::shared_ptr<WindowGroupProviding>& provider)
{
    QV_ASSERT_MAIN_THREAD();
    m_providers.removeAll(provider);
}

QList<WindowGroupSnapshot> GroupProviderRegistry::groupSnapshots() const
{
    QV_ASSERT_MAIN_THREAD();
    QList<WindowGroupSnapshot> all;
    for (const auto& provider : m_providers)
        all.append(provider->groupSnapshots());
    return all;
}

void GroupProviderRegistry::restoreGroup(int id)
{
    QV_ASSERT_MAIN_THREAD();
    // Copied: a provider may unregister itself while it restores.
    const auto providers = m_providers;
    for (const auto& provider : providers) {
        const QList<WindowGroupSnapshot> snapshots = provider->groupSnapshots();
        const bool reports = std::any_of(snapshots.cbegin(), snapshots.cend(),
                                         [id](const WindowGroupSnapshot& s) { return s.id == id; });
        if (reports) {
            provider->restoreGroup(id);
            return;
        }
    }
}

}  // namespace qv::windowkit
