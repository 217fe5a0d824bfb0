// The delegate's side of onboarding: which items exist, when the window shows, and what finishing stores.
#include <QPointer>
#include <QWidget>

#include "Agent/AppDelegate.h"
#include "Agent/AppModel.h"
#include "Agent/LoginItem.h"
#include "Agent/OnboardingWindow.h"
#include "Agent/Permissions.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Modules/Module.h"
#include "QuorvelleCore/Modules/ModuleCoordinator.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "WindowKit/DelayScheduler.h"

namespace qv::agent {

namespace {

QList<OnboardingItem> rerurOnboardingItems()
{
    const QString rerur = OnboardingState::rerurModuleID;
    return {
        OnboardingItem(
            QStringLiteral("rerur.accessibility"), rerur, onboardingkind::Permission{PermissionKind::accessibility},
            QStringLiteral("onboarding.accessibility.title"), QStringLiteral("onboarding.accessibility.body"), true),
        OnboardingItem(QStringLiteral("rerur.loginItem"), rerur, onboardingkind::Permission{PermissionKind::loginItem},
                       QStringLiteral("onboarding.loginItem.title"), QStringLiteral("onboarding.loginItem.body"),
                       false),
        OnboardingItem(QStringLiteral("rerur.wallpaperNote"), rerur, onboardingkind::Notice{},
                       QStringLiteral("onboarding.wallpaperNote.title"),
                       QStringLiteral("onboarding.wallpaperNote.body"), false),
    };
}

bool isFullDiskAccess(const OnboardingItem& item)
{
    const auto* permission = std::get_if<onboardingkind::Permission>(&item.kind);
    return permission && permission->permission == PermissionKind::fullDiskAccess;
}

}  // namespace

QList<OnboardingItem> AppDelegate::allOnboardingItems() const
{
    QList<OnboardingItem> items = rerurOnboardingItems();
    for (const auto& module : m_registry->all())
        items.append(module->onboardingItems());
    return items;
}

OnboardingStatuses AppDelegate::reconciledFullDiskAccess(const OnboardingStatuses& statuses) const
{
    QStringList ids;
    for (const OnboardingItem& item : allOnboardingItems())
        if (isFullDiskAccess(item))
            ids.append(item.id);
    const auto& bridge = Permissions::fullDiskAccess();
    const std::optional<bool> probe = bridge && bridge->probeGranted ? bridge->probeGranted() : std::nullopt;
    return OnboardingStorage::reconcilingFullDiskAccess(statuses, ids, probe);
}

OnboardingState AppDelegate::onboardingState(const QList<OnboardingItem>& items, OnboardingState::Mode mode) const
{
    OnboardingState state;
    state.items = items;
    for (const QString& id : m_model->preferences().enabledModuleIDs)
        state.enabledModuleIDs.insert(id);
    state.enabledModuleIDs.insert(OnboardingState::rerurModuleID);
    state.status = reconciledFullDiskAccess(m_onboardingStatus);
    state.mode = mode;
    return state;
}

OnboardingModel::Environment AppDelegate::onboardingEnvironment()
{
    const QPointer<AppDelegate> self(this);
    OnboardingModel::Environment env;
    env.loginItem.isEnabled = [self] { return self && self->m_loginItem->isEnabled(); };
    // Only the autostart entry: storing "rerur" now would end a first run before it is finished.
    env.loginItem.enable = [self]() -> Expected<void, QString> {
        if (!self)
            return Unexpected(QStringLiteral("the agent is gone"));
        if (auto enabled = self->m_loginItem->setEnabled(true); !enabled)
            return Unexpected(enabled.error().message);
        return {};
    };
    env.systemSettings = m_systemSettings.get();
    env.localize = [](const QString& key) { return L::string(key); };
    env.formatted = [](const QString& key, const QString& argument) { return L::string(key).arg(argument); };
    env.didChangeSystemSettings = [self] {
        if (self)
            self->m_model->setAppliedSystemSettings(self->m_systemSettings->applied());
    };
    env.scheduler = m_windowLayer.scheduler.get();
    return env;
}

void AppDelegate::showOnboarding(const QList<OnboardingItem>& items, bool isReopened)
{
    OnboardingState state =
        onboardingState(items, isReopened ? OnboardingState::Mode::review : OnboardingState::Mode::pending);
    if (items.isEmpty() || state.pages().isEmpty()) {
        // A first run with nothing to ask still has to end, or it would come back at every launch.
        if (isFirstRun())
            onboardingFinished({});
        return;
    }
    if (m_onboarding)
        m_onboarding->close();
    m_onboarding =
        std::make_unique<OnboardingWindow>(std::move(state), onboardingEnvironment(), isReopened, m_model.get());
    const QPointer<OnboardingWindow> window = m_onboarding.get();
    connect(m_onboarding.get(), &OnboardingWindow::finished, this,
            [self = QPointer(this), window](const OnboardingStatuses& answers) {
                // A replaced window's late finish is not this onboarding's.
                if (!self || !window || self->m_onboarding.get() != window)
                    return;
                self->refreshSystemState();
                self->onboardingFinished(answers);
            });
    m_onboarding->show();
    present(*m_onboarding->window());
}

void AppDelegate::onboardingFinished(const OnboardingStatuses& answers)
{
    m_onboardingStatus = reconciledFullDiskAccess(OnboardingStorage::merging(m_onboardingStatus, answers));
    if (auto saved = OnboardingStorage::save(m_onboardingStatus, *m_settings); !saved)
        qCCritical(lcShell).noquote()
            << QStringLiteral("as respostas do onboarding não foram gravadas: %1").arg(saved.error());
    if (auto stored = storePreferences([](RerurPreferences&) {}); !stored)
        qCCritical(lcShell).noquote()
            << QStringLiteral("as preferências não foram gravadas ao concluir o onboarding: %1").arg(stored.error());
    startModules();
    refreshStatusItem();
    // Deleted later: this may run from the window's own signal.
    if (m_onboarding) {
        OnboardingWindow* done = m_onboarding.release();
        done->setParent(this);
        done->deleteLater();
    }
}

void AppDelegate::showOnboardingForNewlyEnabled(const QString& moduleID)
{
    const QList<OnboardingItem> items =
        onboardingState(allOnboardingItems(), OnboardingState::Mode::pending).itemsFor(moduleID);
    if (!items.isEmpty())
        showOnboarding(items, false);
}

}  // namespace qv::agent
