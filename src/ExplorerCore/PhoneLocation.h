#pragma once

#include <optional>

#include <QString>

namespace qv::explorer {

/// Whether a path lies in a phone's folder: some component "Quorvelle-<name>" directly after the components
/// "quorvelle" and "phones" (the phones folder in the runtime folder). Pure tests of the normalized path: no
/// disk access and no comparison with the runtime folder, so a path in another session's folder counts too.
class PhoneLocation final {
public:
    PhoneLocation() = delete;

    static bool isInsidePhone(const QString& path);
    /// "phone:" and the first such component; none outside a phone.
    static std::optional<QString> volumeIdentifier(const QString& path);
};

}  // namespace qv::explorer
