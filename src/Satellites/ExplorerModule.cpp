#include "Satellites/ExplorerModule.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include "ExplorerCore/ExplorerPreferenceKey.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/TrashAccess.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Satellites/ExplorerPane.h"
#include "Satellites/SatellitePaneModels.h"

namespace qv::satellites {

namespace {

QString preferenceKey(explorer::ExplorerPreferenceKey key)
{
    return QString::fromLatin1(rawValue(key));
}

}  // namespace

ExplorerModule::ExplorerModule(std::shared_ptr<SatelliteInstalling> installer, SettingsStore& settings,
                               TrashProbe trashProbe, FolderPicker folderPicker, QObject* parent)
    : SatelliteModule(descriptor(), std::move(installer), nullptr, settings, parent),
      m_trashProbe(std::move(trashProbe)), m_folderPicker(std::move(folderPicker))
{
}

ExplorerModule::~ExplorerModule() = default;

void ExplorerModule::rerurTrashProbe()
{
    SignedChannel::rerur().post(QString::fromLatin1(explorer::TrashAccess::probeRequestNotificationName), {});
}

QList<OnboardingItem> ExplorerModule::onboardingItems() const
{
    const QString module = id();
    return {
        OnboardingItem(QStringLiteral("explorer.fullDiskAccess"), module,
                       onboardingkind::Permission{PermissionKind::fullDiskAccess},
                       QStringLiteral("onboarding.explorerFullDiskAccess.title"),
                       QStringLiteral("onboarding.explorerFullDiskAccess.body"), false),
        OnboardingItem(QStringLiteral("explorer.folderConsent"), module, onboardingkind::Notice{},
                       QStringLiteral("onboarding.explorerFolderConsent.title"),
                       QStringLiteral("onboarding.explorerFolderConsent.body"), false),
        OnboardingItem(QStringLiteral("explorer.automation"), module, onboardingkind::Notice{},
                       QStringLiteral("onboarding.explorerAutomation.title"),
                       QStringLiteral("onboarding.explorerAutomation.body"), false),
    };
}

explorer::TrashAccessStatus ExplorerModule::trashAccessStatus() const
{
    const auto record = settings().load(preferenceKey(explorer::ExplorerPreferenceKey::trashAccess),
                                        std::optional<explorer::TrashAccessRecord>{});
    return explorer::statusOf(record);
}

bool ExplorerModule::hasTrashFolder() const
{
    const QString folder = m_trashFolder.value_or(explorer::PlatformPaths::system().trashFiles());
    return QFileInfo(folder).isDir();
}

void ExplorerModule::setTrashFolder(const QString& folder)
{
    m_trashFolder = folder;
}

std::optional<bool> ExplorerModule::trashAccessGranted() const
{
    return explorer::probeGranted(trashAccessStatus());
}

void ExplorerModule::requestTrashAccessProbe()
{
    // Asked at each showing of the pane: a folder made since shows then.
    if (m_pane)
        m_pane->setHasTrashFolder(hasTrashFolder());
    if (m_trashProbe)
        m_trashProbe();
}

explorer::ExplorerSettings ExplorerModule::currentSettings() const
{
    return settings().load(explorer::ExplorerSettings::key(), explorer::ExplorerSettings::defaults()).validated();
}

ExplorerPaneModel& ExplorerModule::pane()
{
    if (!m_pane) {
        m_pane = std::make_unique<ExplorerPaneModel>(currentSettings(), suitePreferences(), trashAccessStatus(), this);
        m_pane->setHasTrashFolder(hasTrashFolder());
    }
    return *m_pane;
}

bool ExplorerModule::persist(const explorer::ExplorerSettings& settings)
{
    const auto clamped = settings.validated();
    // Over what is stored now: a member another program wrote since the pane read the record stays.
    auto merged = this->settings()
                      .load(explorer::ExplorerSettings::key(), explorer::ExplorerSettings::defaults())
                      .toJson()
                      .toObject();
    const QJsonObject members = clamped.toJson().toObject();
    for (auto it = members.begin(); it != members.end(); ++it)
        merged.insert(it.key(), it.value());
    // No start folder is the member's absence: one stored before must not survive the merge.
    if (!clamped.startFolder)
        merged.remove(QStringLiteral("startFolder"));
    const auto saved = this->settings().saveJson(merged, explorer::ExplorerSettings::key());
    refreshPane(clamped);
    return saved.has_value();
}

bool ExplorerModule::persist(const explorer::ExplorerSettings& read, const explorer::ExplorerSettings& edited)
{
    const QJsonObject before = read.validated().toJson().toObject();
    const QJsonObject after = edited.validated().toJson().toObject();
    // Over the record stored now, clamped as every reader clamps it: members the pane did not change stay as
    // another program may have stored them since the pane read the record.
    auto merged = currentSettings().toJson().toObject();
    QStringList members = before.keys();
    for (const QString& key : after.keys())
        if (!members.contains(key))
            members.append(key);
    for (const QString& key : members) {
        // A key starting with U+0000 holds the order of the members, no member.
        if (key.startsWith(QChar(0)) || before.value(key) == after.value(key))
            continue;
        // A member the edit took away (the start folder reset) is taken away from the stored record too.
        if (after.contains(key))
            merged.insert(key, after.value(key));
        else
            merged.remove(key);
    }
    const auto saved = settings().saveJson(merged, explorer::ExplorerSettings::key());
    refreshPane(currentSettings());
    return saved.has_value();
}

void ExplorerModule::refreshPane(const explorer::ExplorerSettings& settings)
{
    auto& model = pane();
    model.setSettings(settings);
    model.setRerur(suitePreferences());
    model.setTrashAccess(trashAccessStatus());
    model.setHasTrashFolder(hasTrashFolder());
}

bool ExplorerModule::clearRecents()
{
    const auto files = settings().saveJson(QJsonArray{}, preferenceKey(explorer::ExplorerPreferenceKey::recentFiles));
    const auto folders =
        settings().saveJson(QJsonArray{}, preferenceKey(explorer::ExplorerPreferenceKey::recentFolders));
    return files.has_value() && folders.has_value();
}

void ExplorerModule::requestFolderPicker(std::function<void()> onFailure)
{
    if (!isRunning() || !m_folderPicker) {
        if (onFailure)
            onFailure();
        return;
    }
    m_folderPicker(descriptor().bundleID, std::move(onFailure));
}

QWidget* ExplorerModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new ExplorerPane(pane(), context, DialogFolderChooser::shared(), parent);
}

void ExplorerModule::sharedDomainChanged()
{
    const auto loaded = currentSettings();
    const auto suite = suitePreferences();
    const auto trash = trashAccessStatus();
    auto& model = pane();
    model.setHasTrashFolder(hasTrashFolder());
    if (model.settings() == loaded && model.rerur() == suite && model.trashAccess() == trash)
        return;
    model.setSettings(loaded);
    model.setRerur(suite);
    model.setTrashAccess(trash);
}

void ExplorerModule::actionFailed(SatelliteAction action)
{
    if (action != SatelliteAction::enable)
        return;
    stop();
    Q_EMIT disableRequested();
}

}  // namespace qv::satellites

#include "moc_ExplorerModule.cpp"
