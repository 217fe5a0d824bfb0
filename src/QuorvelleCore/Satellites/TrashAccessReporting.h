#pragma once

#include <optional>

namespace qv {

/// The file-explorer side of the full-disk-access bridge: whether the explorer may read the trash, as its
/// last probe found, and a new probe on request.
class TrashAccessReporting {
public:
    virtual ~TrashAccessReporting() = default;
    /// True granted, false denied, none when no probe has answered yet.
    virtual std::optional<bool> trashAccessGranted() const = 0;
    /// Asks the explorer to probe again; the answer arrives later through `trashAccessGranted`.
    virtual void requestTrashAccessProbe() = 0;
    /// Whether the explorer application runs.
    virtual bool isProcessRunning() const = 0;
};

}  // namespace qv
