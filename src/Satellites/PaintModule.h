#pragma once

#include <memory>

#include "PaintCore/PaintSettings.h"
#include "Satellites/SatelliteModule.h"

namespace qv::satellites {

class PaintPaneModel;

/// The paint program as a module: switching it on installs it and makes it the default for its image types.
/// It owns "paint.settings" for the agent's pane.
class PaintModule final : public SatelliteModule {
    Q_OBJECT
public:
    PaintModule(std::shared_ptr<SatelliteInstalling> installer, std::shared_ptr<DefaultHandlerRegistering> handlers,
                SettingsStore& settings, QObject* parent = nullptr);
    ~PaintModule() override;

    static const SatelliteDescriptor& descriptor() { return SatelliteDescriptor::paint(); }

    QString id() const override { return QStringLiteral("paint"); }
    QString symbolName() const override { return QStringLiteral("paintpalette"); }

    /// The stored record, validated against the encoders installed for the process.
    paint::PaintSettings currentSettings() const;
    /// Made on first call, then kept.
    PaintPaneModel& paneModel();
    /// Validates and stores the record and refreshes an existing pane model. False when the store refused it.
    [[nodiscard]] bool persist(const paint::PaintSettings& settings);

    /// The paint page over `paneModel()`.
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

    void makeDefaultForImages() { schedule(SatelliteAction::registerHandler); }
    void resignDefaultForImages() { schedule(SatelliteAction::restoreHandler); }

protected:
    void sharedDomainChanged() override;
    SatelliteAction enableAction() const override { return SatelliteAction::enableAndRegister; }

private:
    std::unique_ptr<PaintPaneModel> m_pane;
};

}  // namespace qv::satellites
