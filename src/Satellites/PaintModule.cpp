#include "Satellites/PaintModule.h"

#include <QPointer>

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

namespace {

/// What the record is checked against: until the I/O pool has answered, GIF and HEIC count as not writable, as
/// they do for `paint::ImageEncoders` itself; the answer checks the stored record again.
paint::ImageEncoders encodersForChecks()
{
    return PaintPaneModel::knownEncoders().value_or(paint::ImageEncoders{});
}

}  // namespace

paint::PaintSettings PaintModule::currentSettings() const
{
    return settings().load(paint::PaintSettings::key(), paint::PaintSettings{}).validated(encodersForChecks());
}

PaintPaneModel& PaintModule::paneModel()
{
    if (!m_pane)
        m_pane = std::make_unique<PaintPaneModel>(currentSettings(), suitePreferences(), this);
    return *m_pane;
}

bool PaintModule::persist(const paint::PaintSettings& settings)
{
    const auto valid = settings.validated(encodersForChecks());
    const auto saved = this->settings().save(valid, paint::PaintSettings::key());
    if (m_pane) {
        m_pane->setSettings(valid);
        m_pane->setRerur(suitePreferences());
    }
    return saved.has_value();
}

QWidget* PaintModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    const auto formatsOf = [](paint::ImageEncoders encoders) {
        return PaintPaneModel::writableFormats([encoders](paint::ImageFormat f) { return encoders.canWrite(f); });
    };
    // The formats every system writes until the pool has said what this one writes besides.
    const auto known = PaintPaneModel::knownEncoders();
    auto* pane = new PaintPane(paneModel(), context, formatsOf(known.value_or(paint::ImageEncoders{})), parent);
    if (!known) {
        const QPointer<PaintModule> self(this);
        PaintPaneModel::whenEncodersKnown(pane, [self, pane, formatsOf](paint::ImageEncoders encoders) {
            // Checked again against the answer; the pane follows the model.
            if (self)
                self->sharedDomainChanged();
            pane->setFormats(formatsOf(encoders));
        });
    }
    return pane;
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
