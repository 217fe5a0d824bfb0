#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "QuorvelleCore/System/DockPinning.h"

namespace qv {

class DockPreferencesStoring;

/// Pins an installed document application by adding its desktop entry to the favourites, and unpins it
/// by removing every entry of it, keeping the others in order. A list that cannot be read is left alone.
class SystemDockPinner final : public DockPinning {
public:
    /// Where the application is installed now, or none.
    using Locator = std::function<std::optional<QString>(const SatelliteDescriptor&)>;

    /// Without a locator the installed copy in the standard locations is looked up.
    explicit SystemDockPinner(std::shared_ptr<DockPreferencesStoring> store, Locator locate = {});

    void pin(const SatelliteDescriptor& descriptor) override;
    void unpin(const SatelliteDescriptor& descriptor) override;

private:
    const std::shared_ptr<DockPreferencesStoring> m_store;
    const Locator m_locate;
};

}  // namespace qv
