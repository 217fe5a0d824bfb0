#pragma once

#include <optional>
#include <variant>

#include <QString>

namespace qv {

/// Why a pending install must wait.
class UpdateInstallBlocker final {
public:
    /// The document application with this bundle identifier reports unsaved or busy work.
    struct SatelliteUnsavedWork {
        QString bundleID;
        bool operator==(const SatelliteUnsavedWork&) const = default;
    };
    /// The keep-awake module holds the machine awake with the lid closed.
    struct EnergyHoldingLidClosed {
        bool operator==(const EnergyHoldingLidClosed&) const = default;
    };

    static UpdateInstallBlocker satelliteUnsavedWork(QString bundleID)
    {
        return UpdateInstallBlocker(SatelliteUnsavedWork{std::move(bundleID)});
    }
    static UpdateInstallBlocker energyHoldingLidClosed() { return UpdateInstallBlocker(EnergyHoldingLidClosed{}); }

    std::optional<QString> satelliteBundleID() const;
    bool isEnergyHold() const { return std::holds_alternative<EnergyHoldingLidClosed>(m_case); }

    const std::variant<SatelliteUnsavedWork, EnergyHoldingLidClosed>& value() const { return m_case; }
    bool operator==(const UpdateInstallBlocker&) const = default;

private:
    explicit UpdateInstallBlocker(std::variant<SatelliteUnsavedWork, EnergyHoldingLidClosed> value)
        : m_case(std::move(value))
    {
    }

    std::variant<SatelliteUnsavedWork, EnergyHoldingLidClosed> m_case;
};

}  // namespace qv
