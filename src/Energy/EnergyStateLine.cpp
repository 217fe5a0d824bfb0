#include "Energy/EnergyStateLine.h"

#include "QuorvelleCore/Foundation/L.h"

namespace qv::energy {

namespace {

const QString warningSymbol = QStringLiteral("exclamationmark.triangle.fill");

EnergyStateLine line(const char* key, const QString& symbol, bool warning, bool offersSettings = false)
{
    const QString k = QString::fromLatin1(key);
    return {k, L::string(k), symbol, warning, offersSettings};
}

}  // namespace

std::optional<EnergyStateLine> EnergyStateLine::of(const EnergyHelperState& state)
{
    using K = EnergyHelperState::Kind;
    switch (state.kind) {
    case K::needsApproval:
        return line(state.isAdmin ? "energy.state.needsApproval" : "energy.state.needsAdmin", warningSymbol, true,
                    true);
    case K::helper:
        if (!state.status)
            return std::nullopt;
        return of(state.status->reason());
    case K::inactive:
        return std::nullopt;
    case K::connecting:
    case K::checking:
        return line("energy.state.connecting", QStringLiteral("hourglass"), false);
    case K::unreachable:
        return line("energy.state.unreachable", warningSymbol, true);
    case K::registrationFailed:
        return line("energy.state.registrationFailed", warningSymbol, true);
    }
    return std::nullopt;
}

EnergyStateLine EnergyStateLine::of(const powerhelper::HelperReason& reason)
{
    using R = powerhelper::HelperReason::Kind;
    switch (reason.kind) {
    case R::mechanismRefused: {
        EnergyStateLine refused = line("energy.state.refused", warningSymbol, true);
        refused.text = refused.text.arg(QString::number(reason.code));
        return refused;
    }
    case R::noRequest:
    case R::leaseExpired:
        return line("energy.state.connecting", QStringLiteral("hourglass"), false);
    case R::onAC:
        return line("energy.state.holding", QStringLiteral("checkmark.circle.fill"), false);
    case R::batteryAboveFloor:
        return line("energy.state.holdingBattery", QStringLiteral("checkmark.circle.fill"), false);
    case R::batteryAtFloor:
        return line("energy.state.batteryFloor", QStringLiteral("battery.25"), true);
    case R::batteryNotAllowed:
        return line("energy.state.onBattery", QStringLiteral("battery.50"), false);
    case R::onUPS:
    case R::unknownSource:
        return line("energy.state.notAC", QStringLiteral("powerplug"), false);
    case R::thermal:
        return line("energy.state.thermal", QStringLiteral("thermometer.high"), true);
    }
    return line("energy.state.connecting", QStringLiteral("hourglass"), false);
}

}  // namespace qv::energy
