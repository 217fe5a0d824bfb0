#pragma once

#include <map>
#include <memory>

#include <QString>

#include "QuorvelleCore/Satellites/SatelliteLocations.h"
#include "Satellites/DefaultHandlerRegistering.h"
#include "Satellites/HandlerWorkspace.h"

namespace qv {
class SettingsStore;
}

namespace qv::satellites {

/// Makes a document application the default for its descriptor's MIME types and gives them back. The defaults
/// it took are remembered in the suite domain under "satellite.previousHandlers" (MIME type as listed to
/// desktop-file id), so that a restore works in a later run of the agent. The satellite's application is the
/// desktop entry its installation wrote, "<bundle id>.desktop", wherever its copy lies.
class WorkspaceHandlerRegistrar final : public DefaultHandlerRegistering {
public:
    static inline const QString previousHandlersKey = QStringLiteral("satellite.previousHandlers");
    using PreviousHandlers = std::map<QString, QString>;

    /// Over the suite domain, the XDG folders and the standard install locations.
    WorkspaceHandlerRegistrar();
    WorkspaceHandlerRegistrar(std::shared_ptr<SettingsStore> settings, HandlerWorkspace workspace,
                              SatelliteLocations locations);
    ~WorkspaceHandlerRegistrar() override;

    /// Gives each type to the satellite, recording the application that had it unless that was the satellite.
    QCoro::Task<Result> makeDefault(SatelliteDescriptor descriptor) override;
    /// Gives each type back to the remembered application, else to the descriptor's fallback, else to what the
    /// system chooses without the user's own choice; but only while the satellite (or nobody) holds it: an
    /// application the user chose since is left in place.
    QCoro::Task<Result> restorePreviousDefault(SatelliteDescriptor descriptor) override;

    /// Whether the desktop-file id is the satellite's own entry.
    static bool isSatellite(const QString& desktopId, const SatelliteDescriptor& descriptor);
    /// The stored map; empty when absent or not an object of strings.
    static PreviousHandlers previousHandlers(const SettingsStore& settings);

private:
    struct State;
    static QCoro::Task<Result> makeDefault(std::shared_ptr<const State> state, SatelliteDescriptor descriptor);
    static QCoro::Task<Result> restore(std::shared_ptr<const State> state, SatelliteDescriptor descriptor);

    std::shared_ptr<const State> m_state;
};

}  // namespace qv::satellites
