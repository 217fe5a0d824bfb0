#pragma once

#include "WindowKit/DockReader.h"

namespace qv::windowkit {

/// A Dock reader that answers the snapshot it was given, absent included.
class FakeDockReader final : public DockReading {
public:
    explicit FakeDockReader(std::optional<DockSnapshot> snapshot = std::nullopt);

    std::optional<DockSnapshot> snapshot() override;

    const std::optional<DockSnapshot>& stubbedSnapshot() const { return m_stubbed; }
    void setStubbedSnapshot(std::optional<DockSnapshot> snapshot);
    int snapshotCallCount() const { return m_calls; }

private:
    std::optional<DockSnapshot> m_stubbed;
    int m_calls = 0;
};

}  // namespace qv::windowkit
