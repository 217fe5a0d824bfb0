#pragma once

#include <memory>

#include <QList>

#include "WindowKit/WindowGroupSnapshot.h"

namespace qv::windowkit {

class WindowGroupProviding;

/// Where window-group providers meet their readers. Providers are asked in registration order and are
/// kept alive until unregistered. Main thread only.
class GroupProviderRegistry final {
public:
    GroupProviderRegistry() = default;
    GroupProviderRegistry(const GroupProviderRegistry&) = delete;
    GroupProviderRegistry& operator=(const GroupProviderRegistry&) = delete;

    qsizetype providerCount() const;
    /// A provider already registered keeps its place.
    void registerProvider(std::shared_ptr<WindowGroupProviding> provider);
    void unregisterProvider(const std::shared_ptr<WindowGroupProviding>& provider);

    /// Every provider's snapshots, provider by provider; nothing is cached.
    QList<WindowGroupSnapshot> groupSnapshots() const;
    /// Asks the first provider that reports a group with this id to restore it; nobody else is asked.
    void restoreGroup(int id);

private:
    QList<std::shared_ptr<WindowGroupProviding>> m_providers;
};

}  // namespace qv::windowkit
