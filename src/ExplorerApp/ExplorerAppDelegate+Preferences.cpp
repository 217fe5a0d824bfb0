#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QCoreApplication>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerCore/RecentsStore.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCoreUI/OutsideMainQueue.h"

namespace qv::explorerapp {

using explorer::ExplorerSettings;

QCoro::Task<> ExplorerAppDelegate::loadPreferences()
{
    QPointer self(this);
    auto preferences = m_environment.preferences;
    if (!preferences)
        co_return;
    const bool wasLoaded = m_hasLoadedPreferences;
    const std::optional<QString> oldLanguage = m_rerur.language;
    const ShortcutPolicy oldPolicy = m_rerur.shortcutPolicy(SatelliteModuleID::explorer);

    const auto rerur = co_await preferences->value<RerurPreferences>(RerurPreferences::key);
    if (!self)
        co_return;
    m_rerur = rerur.value_or(RerurPreferences{}).validated();

    // The raw bytes tell an absent record from one that does not decode.
    const auto bytes = co_await preferences->data(ExplorerSettings::key());
    if (!self)
        co_return;
    const std::optional<ExplorerSettings> decoded =
        bytes ? RecordCoding::decode<ExplorerSettings>(*bytes) : std::optional<ExplorerSettings>(ExplorerSettings{});
    if (!decoded)
        qCWarning(lcExplorerSettings).noquote() << QStringLiteral("explorer.settings ilegível: valores padrão");
    // A window's change still being written is newer than the record read; its own announcement loads it.
    // An out-of-range recents limit is corrected here only: the stored record stays as it is.
    if (m_writer->pendingCount(ExplorerSettings::key()) == 0)
        m_settings = decoded.value_or(ExplorerSettings{}).validated();

    L::setPreferredLanguage(m_rerur.language);
    L::applyLocale();
    const bool languageChanged = !wasLoaded || oldLanguage != m_rerur.language;
    const bool policyChanged = m_rerur.shortcutPolicy(SatelliteModuleID::explorer) != oldPolicy;
    m_hasLoadedPreferences = true;
    if (!wasLoaded || policyChanged || languageChanged)
        Q_EMIT menusNeedRebuild();
    if (m_recents)
        m_recents->setLimit(m_settings.recentsLimit);
    for (ExplorerWindowController* controller : windowControllers()) {
        controller->apply(m_rerur);
        controller->apply(m_settings);
        if (languageChanged)
            controller->applyLanguage();
    }
    applyDockPresence(wasLoaded);
    Q_EMIT preferencesLoaded();
}

void ExplorerAppDelegate::observePreferences()
{
    if (!m_environment.preferences)
        return;
    m_observation = m_environment.preferences->changes(this, [this](const QString& key) {
        if (key == RerurPreferences::key || key == ExplorerSettings::key())
            m_reloads.request();
    });
}

void ExplorerAppDelegate::applyDockPresence(bool isReload)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const bool keeps = m_rerur.keepsInDock(SatelliteModuleID::explorer);
    const bool changed = SatelliteDockPresence::apply(keeps, *application);
    // Only the Dock kept it running: hidden from the Dock with no window left, it goes now. With a window, the
    // last one's closing ends it.
    if (isReload && changed && SatelliteDockPresence::terminatesOnDockChange(keeps, !windowControllers().isEmpty())) {
        qCInfo(lcExplorer).noquote() << QStringLiteral("fora do Dock e sem janela: encerrando");
        OutsideMainQueue::perform([self = QPointer(this)] {
            if (self)
                self->terminate();
        });
    }
}

}  // namespace qv::explorerapp
