#include "Agent/OnboardingModel.h"

#include <QGuiApplication>

#include "Agent/Permissions.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "WindowKit/DelayScheduler.h"

namespace qv::agent {

namespace {

std::optional<PermissionKind> permissionOf(const OnboardingItem& item)
{
    if (const auto* permission = std::get_if<onboardingkind::Permission>(&item.kind))
        return permission->permission;
    return std::nullopt;
}

QString settingErrorKey(SystemSettingError error)
{
    return error == SystemSettingError::notPermitted ? QStringLiteral("systemSetting.error.notPermitted")
                                                     : QStringLiteral("systemSetting.error.originalUnavailable");
}

}  // namespace

OnboardingModel::OnboardingModel(OnboardingState state, Environment environment, bool isReopened, QObject* parent)
    : QObject(parent), m_isReopened(isReopened), m_state(std::move(state)), m_env(std::move(environment))
{
    if (!m_env.localize)
        m_env.localize = [](const QString& key) { return L::string(key); };
    if (!m_env.formatted)
        m_env.formatted = [](const QString& key, const QString& argument) { return L::string(key).arg(argument); };
    m_pages = m_state.pages();
    // Two items with one id: the later one's answer stands, as the state has only one per id.
    for (const OnboardingPage& page : m_pages)
        for (const OnboardingItem& item : page.items)
            m_statuses.insert(item.id, m_state.statusOf(item.id));
}

OnboardingModel::~OnboardingModel() = default;

std::optional<OnboardingPage> OnboardingModel::currentPage() const
{
    if (m_pageIndex < 0 || m_pageIndex >= m_pages.size())
        return std::nullopt;
    return m_pages.at(m_pageIndex);
}

OnboardingItemStatus OnboardingModel::status(const OnboardingItem& item) const
{
    return m_statuses.value(item.id, OnboardingItemStatus::pending);
}

std::optional<QString> OnboardingModel::error(const OnboardingItem& item) const
{
    const auto found = m_errors.constFind(item.id);
    if (found == m_errors.constEnd())
        return std::nullopt;
    return *found;
}

void OnboardingModel::advance()
{
    if (m_pageIndex < m_pages.size() - 1) {
        ++m_pageIndex;
        Q_EMIT pageIndexChanged();
    }
}

void OnboardingModel::retreat()
{
    if (m_pageIndex >= 1) {
        --m_pageIndex;
        Q_EMIT pageIndexChanged();
    }
}

void OnboardingModel::mark(const OnboardingItem& item, OnboardingItemStatus status)
{
    const auto found = m_statuses.constFind(item.id);
    if (found == m_statuses.constEnd() || *found != status) {
        m_statuses.insert(item.id, status);
        Q_EMIT statusesChanged();
    }
    const OnboardingState before = m_state;
    m_state.mark(item.id, status);
    if (!(m_state == before))
        Q_EMIT stateChanged();
}

void OnboardingModel::setError(const QString& itemID, std::optional<QString> text)
{
    const auto found = m_errors.constFind(itemID);
    if (!text) {
        if (found == m_errors.constEnd())
            return;
        m_errors.remove(itemID);
    } else {
        if (found != m_errors.constEnd() && *found == *text)
            return;
        m_errors.insert(itemID, *text);
    }
    Q_EMIT errorsChanged();
}

void OnboardingModel::setExplorerRunning(bool running)
{
    if (m_isExplorerRunning == running)
        return;
    m_isExplorerRunning = running;
    Q_EMIT isExplorerRunningChanged();
}

void OnboardingModel::requestProbe() const
{
    const auto& bridge = Permissions::fullDiskAccess();
    if (bridge && bridge->requestProbe)
        bridge->requestProbe();
}

void OnboardingModel::openSettings(const QString& pane) const
{
    if (m_env.openSettings)
        m_env.openSettings(pane);
    else
        Permissions::openSettings(pane);
}

void OnboardingModel::act(const OnboardingItem& item)
{
    setError(item.id, std::nullopt);
    auto failed = [this, &item](const QString& description) {
        setError(item.id, m_env.formatted(QStringLiteral("onboarding.error"), description));
    };
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, onboardingkind::Permission>) {
                switch (kind.permission) {
                case PermissionKind::accessibility:
                    // The watching grants it once the window service reports trust.
                    openSettings(accessibilityPane);
                    break;
                case PermissionKind::screenRecording:
                    // X11 has no screen-capture permission to request.
                    openSettings(screenCapturePane);
                    break;
                case PermissionKind::loginItem:
                    if (!m_env.loginItem.enable) {
                        failed(m_env.localize(QStringLiteral("onboarding.error.unavailable")));
                    } else if (const auto enabled = m_env.loginItem.enable(); enabled) {
                        mark(item, OnboardingItemStatus::granted);
                    } else {
                        failed(enabled.error());
                    }
                    break;
                case PermissionKind::folderAccess:
                    mark(item, OnboardingItemStatus::granted);
                    break;
                case PermissionKind::fullDiskAccess:
                    requestProbe();
                    openSettings(fullDiskAccessPane);
                    break;
                }
            } else if constexpr (std::is_same_v<Kind, onboardingkind::SystemSettingChange>) {
                if (!m_env.systemSettings) {
                    failed(m_env.localize(settingErrorKey(SystemSettingError::notPermitted)));
                } else if (const auto applied = m_env.systemSettings->apply(kind.setting); applied) {
                    mark(item, OnboardingItemStatus::granted);
                    if (m_env.didChangeSystemSettings)
                        m_env.didChangeSystemSettings();
                } else {
                    failed(m_env.localize(settingErrorKey(applied.error())));
                }
            } else {
                // Default applications and notices are acknowledged here; nothing is registered.
                mark(item, OnboardingItemStatus::granted);
            }
        },
        item.kind);
    refreshPermissions();
}

bool OnboardingModel::hasPendingPermission() const
{
    for (const OnboardingPage& page : m_pages)
        for (const OnboardingItem& item : page.items)
            if (permissionOf(item)
                && m_statuses.value(item.id, OnboardingItemStatus::pending) == OnboardingItemStatus::pending)
                return true;
    return false;
}

bool OnboardingModel::hasFullDiskAccessItem() const
{
    for (const OnboardingPage& page : m_pages)
        for (const OnboardingItem& item : page.items)
            if (permissionOf(item) == PermissionKind::fullDiskAccess)
                return true;
    return false;
}

void OnboardingModel::refreshPermissions()
{
    const auto& bridge = Permissions::fullDiskAccess();
    if (hasFullDiskAccessItem()) {
        bool running = false;
        if (bridge && bridge->isExplorerRunning && bridge->isExplorerRunning()) {
            // Once per start of the explorer, not once per poll.
            if (!m_isExplorerRunning)
                requestProbe();
            running = true;
        }
        setExplorerRunning(running);
    }

    for (const OnboardingPage& page : m_pages) {
        for (const OnboardingItem& item : page.items) {
            const auto permission = permissionOf(item);
            if (!permission || status(item) != OnboardingItemStatus::pending)
                continue;
            switch (*permission) {
            case PermissionKind::loginItem:
                if (m_env.loginItem.isEnabled && m_env.loginItem.isEnabled())
                    mark(item, OnboardingItemStatus::granted);
                break;
            case PermissionKind::screenRecording:
                // Nothing stands between the agent and window images on X11.
                mark(item, OnboardingItemStatus::granted);
                break;
            case PermissionKind::accessibility:
                if (Permissions::isAccessibilityTrusted())
                    mark(item, OnboardingItemStatus::granted);
                break;
            case PermissionKind::folderAccess:
            case PermissionKind::fullDiskAccess:
                break;
            }
        }
    }

    const std::optional<bool> probe = bridge && bridge->probeGranted ? bridge->probeGranted() : std::nullopt;
    for (const OnboardingPage& page : m_pages) {
        for (const OnboardingItem& item : page.items) {
            if (permissionOf(item) != PermissionKind::fullDiskAccess)
                continue;
            const OnboardingItemStatus current = status(item);
            const OnboardingItemStatus target = fullDiskAccessStatus(current, probe);
            if (target != current)
                mark(item, target);
        }
    }
}

void OnboardingModel::startWatching()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_activation = Subscription(
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    applicationActivated();
            }));
    }
    if (hasFullDiskAccessItem())
        requestProbe();
    // A second start replaces the poll rather than running two.
    schedulePoll();
}

void OnboardingModel::stopWatching()
{
    m_watcher.cancel();
    m_activation.cancel();
}

void OnboardingModel::applicationActivated()
{
    if (hasFullDiskAccessItem())
        requestProbe();
    refreshPermissions();
}

void OnboardingModel::schedulePoll()
{
    if (!m_env.scheduler)
        return;
    m_watcher = m_env.scheduler->schedule(pollInterval, [this] { poll(); });
}

void OnboardingModel::poll()
{
    if (!hasPendingPermission() && !hasFullDiskAccessItem()) {
        m_watcher.cancel();
        return;
    }
    refreshPermissions();
    schedulePoll();
}

}  // namespace qv::agent

#include "moc_OnboardingModel.cpp"
