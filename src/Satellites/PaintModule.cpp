#include "Satellites/PaintModule.h"

#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/PaintPane.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

PaintModule::PaintModule(std::shared_ptr<SatelliteInstalling> installer,
                         std::shared_ptr<DefaultHandlerRegistering> handlers, SettingsStore& settings, QObject* parent)
    : SatelliteModule(descriptor(), std::move(installer), std::move(handlers), settings, parent)
{
}

PaintModule::~PaintModule() = default;

paint::PaintSettings PaintModule::currentSettings() const
{
    return settings().load(paint::PaintSettings::key(), paint::PaintSettings{}).validated();
}

PaintPaneModel& PaintModule::paneModel()
{
    if (!m_pane)
        m_pane = std::make_unique<PaintPaneModel>(currentSettings(), suitePreferences(), this);
    return *m_pane;
}

bool PaintModule::persist(const paint::PaintSettings& settings)
{
    const auto valid = settings.validated();
    const auto saved = this->settings().save(valid, paint::PaintSettings::key());
    if (m_pane) {
        m_pane->setSettings(valid);
        m_pane->setRerur(suitePreferences());
    }
    return saved.has_value();
}

QWidget* PaintModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new PaintPane(paneModel(), context, PaintPane::writableFormats(), parent);
}

void PaintModule::sharedDomainChanged()
{
    if (!m_pane)
        return;
    const auto loaded = currentSettings();
    const auto suite = suitePreferences();
    if (m_pane->settings() == loaded && m_pane->rerur() == suite)
        return;
    m_pane->setSettings(loaded);
    m_pane->setRerur(suite);
}

}  // namespace qv::satellites

#include "moc_PaintModule.cpp"
