#include "Satellites/NotesModule.h"

#include <QFileInfo>

#include "NotesCore/DraftStore.h"
#include "NotesCore/DraftStoreError.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCoreFonts/MonospacedFonts.h"
#include "Platform/DesktopOpener.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/NotesPane.h"
#include "Satellites/RetainedDraftsWatch.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace {

// The agent keeps orphans for a fixed month whatever the editor's own setting: it only lists them.
constexpr qint64 kAgentOrphanRetentionDays = 30;

}  // namespace

NotesModule::NotesModule(std::shared_ptr<SatelliteInstalling> installer,
                         std::shared_ptr<DefaultHandlerRegistering> handlers, SettingsStore& settings,
                         Services services, QObject* parent)
    : SatelliteModule(descriptor(), std::move(installer), std::move(handlers), settings, parent)
    , m_services(std::move(services))
{
}

NotesModule::~NotesModule() = default;

NotesModule::Services NotesModule::systemServices()
{
    Services services;
    services.fonts = [](const QString& current) { return notes::MonospacedFonts::installed(current); };
    services.openFolder = [](const QUrl& folder) { return platform::DesktopOpener::open(folder); };
    return services;
}

notes::NotesSettings NotesModule::clamped(notes::NotesSettings settings)
{
    // Written so that a size that is not a number becomes the smallest.
    if (!(settings.fontSize >= 8.0))
        settings.fontSize = 8.0;
    else if (settings.fontSize > 72.0)
        settings.fontSize = 72.0;
    settings.orphanRetentionDays = std::clamp<qint64>(settings.orphanRetentionDays, 1, 365);
    return settings;
}

notes::NotesSettings NotesModule::currentSettings() const
{
    return clamped(settings().load(notes::NotesSettings::key(), notes::NotesSettings{}));
}

NotesPaneModel& NotesModule::paneModel()
{
    if (!m_pane) {
        const auto current = currentSettings();
        QStringList fonts = m_services.fonts ? m_services.fonts(current.fontName) : QStringList{};
        m_pane = std::make_unique<NotesPaneModel>(current, suitePreferences(), std::move(fonts), this);
    }
    return *m_pane;
}

bool NotesModule::persist(const notes::NotesSettings& settings)
{
    const auto valid = clamped(settings);
    const auto saved = this->settings().save(valid, notes::NotesSettings::key());
    if (m_pane)
        m_pane->reload(valid, suitePreferences());
    return saved.has_value();
}

void NotesModule::sharedDomainChanged()
{
    if (!m_pane)
        return;
    const auto loaded = currentSettings();
    const auto suite = suitePreferences();
    if (m_pane->settings() == loaded && m_pane->rerur() == suite)
        return;
    m_pane->reload(loaded, suite);
}

QString NotesModule::draftsDirectory() const
{
    return m_services.draftsDirectory.isEmpty() ? notes::FileDraftStorage::defaultDirectory()
                                                : m_services.draftsDirectory;
}

notes::DraftStore& NotesModule::draftStore()
{
    if (!m_drafts) {
        if (m_services.makeDraftStore) {
            m_drafts = m_services.makeDraftStore();
        } else {
            auto storage = std::make_shared<notes::FileDraftStorage>(draftsDirectory());
            m_drafts = std::make_unique<notes::DraftStore>(storage, kAgentOrphanRetentionDays, true);
        }
        connect(m_drafts.get(), &notes::DraftStore::errorRecorded, this, [this](const notes::DraftError& error) {
            if (m_pane)
                m_pane->setDraftsFailure(notes::localizedDescription(error));
        });
    }
    return *m_drafts;
}

QList<notes::RetainedDraft> NotesModule::retainedDrafts()
{
    return draftStore().retainedDrafts();
}

QFuture<QList<notes::RetainedDraft>> NotesModule::readRetainedDrafts()
{
    // The removals queued by the module's own store run first, so the listing no longer shows them.
    draftStore().drain();
    return runIo([folder = draftsDirectory()](std::stop_token) {
               auto storage = std::make_shared<notes::FileDraftStorage>(folder);
               notes::DraftStore reader(storage, kAgentOrphanRetentionDays, true);
               return reader.retainedDrafts();
           })
        .future();
}

void NotesModule::forgetDraft(const QUuid& id)
{
    draftStore().discard(id);
}

bool NotesModule::openDraftsDirectory()
{
    const QString folder = draftsDirectory();
    if (!QFileInfo::exists(folder) || !m_services.openFolder)
        return false;
    return m_services.openFolder(QUrl::fromLocalFile(folder));
}

std::unique_ptr<RetainedDraftsWatch> NotesModule::watchDrafts(std::function<void()> reload) const
{
    auto watch = std::make_unique<RetainedDraftsWatch>(
        draftsDirectory(), RetainedDraftsWatch::defaultWindow,
        m_services.draftsWatchClock ? m_services.draftsWatchClock : explorer::Coalescer::systemNow(),
        m_services.draftsWatchSchedule ? m_services.draftsWatchSchedule : explorer::Coalescer::mainQueueSchedule(),
        std::move(reload));
    if (!watch->started())
        return nullptr;
    return watch;
}

QWidget* NotesModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new NotesPane(paneModel(), context, parent);
}

}  // namespace qv::satellites

#include "moc_NotesModule.cpp"
