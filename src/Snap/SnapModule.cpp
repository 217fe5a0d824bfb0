#include "Snap/SnapModule.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Modules/OnboardingStorage.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/System/SystemSettingControlling.h"
#include "QuorvelleCoreUI/MenuChoice.h"
#include "QuorvelleUI/ScreenLockObserver.h"
#include "Snap/AssistPresenting.h"
#include "Snap/DirectShortcuts.h"
#include "Snap/GroupManager.h"
#include "Snap/GroupResizer.h"
#include "Snap/GroupRestore.h"
#include "Snap/LayoutStore.h"
#include "Snap/MissionControlDetector.h"
#include "Snap/ResizeOverlay.h"
#include "Snap/SnapAssistGrid.h"
#include "Snap/SnapEngine.h"
#include "Snap/SnapHotkeys.h"
#include "Snap/SnapLog.h"
#include "Snap/SnapPane.h"
#include "Snap/SnapPaneModel.h"
#include "Snap/SnapPreviewPresenting.h"
#include "Snap/SnapScreens.h"
#include "Snap/TitleBarProbe.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::snap {

namespace {

const QString nativeTilingItem = QStringLiteral("snap.nativeTiling");

struct GroupShape {
    int id;
    QString layoutID;
    QList<windowkit::WindowHandle> windows;
    bool operator==(const GroupShape&) const = default;
};

QList<GroupShape> shapes(const GroupManager* manager)
{
    QList<GroupShape> result;
    if (!manager)
        return result;
    for (const SnapGroup& group : manager->groups()) {
        GroupShape shape{group.id, group.layoutID, {}};
        for (const SnapMember& member : group.members)
            shape.windows.append(member.window);
        result.append(std::move(shape));
    }
    return result;
}

}  // namespace

SnapModule::SnapModule(const Services& services, Factories factories, QObject* parent)
    : Module(parent), m_settings(services.settings), m_windows(services.windows), m_windowEvents(services.windowEvents),
      m_registry(services.registry), m_thumbnails(services.thumbnails), m_cache(services.cache),
      m_systemSettings(services.systemSettings), m_groupProviders(services.groupProviders),
      m_factories(std::move(factories))
{
    if (!m_factories.clock)
        m_factories.clock = systemSteadyNow();
    m_preferences = m_settings.load(SnapSettings::key(), SnapSettings{}).validated();
    QPointer<SnapModule> self(this);
    const auto changed = [self] {
        if (self)
            self->settingsDidChange();
    };
    m_settingsObserver = m_settings.observe(SnapSettings::key(), changed);
    // Another process of the suite may write the record too; an equal record is applied once.
    m_sharedDomainObserver = m_settings.observeSharedDomain(changed);
}

SnapModule::~SnapModule()
{
    stop();
}

const std::optional<SnapForming::Group>& SnapModule::forming() const
{
    static const std::optional<SnapForming::Group> none;
    return m_forming ? m_forming->forming() : none;
}

QRectF SnapModule::systemScreenProvider(const QRectF& frame, const QList<QRectF>& usable)
{
    return SnapScreens::screenFor(frame, usable);
}

QRectF SnapModule::screenFor(const QRectF& frame) const
{
    if (m_factories.screenProvider)
        return m_factories.screenProvider(frame);
    return systemScreenProvider(frame, m_factories.screensProvider ? m_factories.screensProvider() : QList<QRectF>());
}

// MARK: start and stop

Expected<void, SuiteError> SnapModule::start()
{
    if (m_isRunning)
        return {};
    if (!m_windows.isTrusted())
        return Unexpected(SuiteError{QStringLiteral("snap"), 0, QStringLiteral("accessibilityNotGranted")});
    m_isRunning = true;
    applyNativeTilingIfGranted();
    pushToPaneModel();

    m_panel = m_factories.panel();
    m_preview = m_factories.preview ? m_factories.preview() : nullptr;
    m_missionControl = std::make_unique<MissionControlDetector>();
    m_titleBar = std::make_unique<TitleBarProbe>(m_windows);
    m_engine = std::make_unique<SnapEngine>(m_windows, m_preferences, *m_panel, m_preview.get(), *m_missionControl,
                                            *m_titleBar, DragConfig::moduleBase());
    // Direct connections: the engine reports as the snap's move ends, after `lastSnappedFrame` is set.
    connect(m_engine.get(), &SnapEngine::snapped, this, &SnapModule::onSnapped, Qt::DirectConnection);
    connect(m_engine.get(), &SnapEngine::edgeSnapped, this, &SnapModule::onEdgeSnapped, Qt::DirectConnection);
    connect(m_engine.get(), &SnapEngine::dragStarted, this, &SnapModule::hideAssist, Qt::DirectConnection);

    m_groupManager = std::make_shared<GroupManager>(m_windows, maxGroups, m_preferences.customLayouts,
                                                    m_preferences.zoneMargin, m_factories.clock, groupGraceInterval);
    if (m_groupProviders)
        m_groupProviders->registerProvider(m_groupManager);
    m_forming = std::make_unique<SnapForming>(m_windows, m_registry);

    QPointer<SnapModule> self(this);
    m_groupSubscription = m_windowEvents.subscribe([self](const windowkit::WindowEvent& event) {
        if (self)
            self->handleWindowEvent(event);
    });
    if (m_factories.screenLock) {
        m_screenLock = m_factories.screenLock();
        if (m_screenLock)
            connect(m_screenLock.get(), &ui::ScreenLockObserver::locked, this, &SnapModule::screenDidLock);
    }
    updateMonitor();
    updateZoomWatcher();
    return {};
}

void SnapModule::stop()
{
    if (!m_isRunning)
        return;
    m_isRunning = false;
    updateMonitor();
    updateZoomWatcher();
    if (m_panel)
        m_panel->hidePanel();
    m_engine.reset();
    m_titleBar.reset();
    m_missionControl.reset();
    m_preview.reset();
    m_panel.reset();
    hideAssist();
    m_assistPanel.reset();
    m_forming.reset();
    m_groupSubscription.reset();
    const bool hadGroups = m_groupManager && !m_groupManager->groups().empty();
    if (m_groupManager && m_groupProviders)
        m_groupProviders->unregisterProvider(m_groupManager);
    m_groupManager.reset();
    dismissResizeOverlays(QStringLiteral("módulo parado"));
    m_screenLock.reset();
    restoreNativeTilingIfApplied();
    if (hadGroups)
        Q_EMIT groupsChanged();
}

// MARK: the desktop's own tiling

void SnapModule::applyNativeTilingIfGranted()
{
    m_tilingApplyFailed = false;
    const OnboardingStatuses statuses = OnboardingStorage::load(m_settings);
    if (statuses.value(nativeTilingItem) != OnboardingItemStatus::granted)
        return;
    const SystemSetting& setting = SystemSetting::nativeTiling();
    // Without the desktop's schema nothing could be written: leave it alone rather than fail.
    if (!m_systemSettings.canChange() || !m_systemSettings.canApply(setting))
        return;
    if (m_systemSettings.isApplied(setting)) {
        m_appliedTiling = true;
        return;
    }
    if (m_systemSettings.apply(setting))
        m_appliedTiling = true;
    else
        m_tilingApplyFailed = true;
}

void SnapModule::restoreNativeTilingIfApplied()
{
    if (!m_appliedTiling)
        return;
    m_appliedTiling = false;
    const SystemSetting& setting = SystemSetting::nativeTiling();
    if (!m_systemSettings.isApplied(setting))
        return;
    if (const auto restored = m_systemSettings.restore(setting); !restored) {
        qCCritical(SnapLog::log).noquote() << SnapLog::nativeTilingRestoreFailed(
            restored.error() == SystemSettingError::notPermitted ? QStringLiteral("notPermitted")
                                                                 : QStringLiteral("originalUnavailable"));
        Q_EMIT tilingRestoreFailed();
    }
}

// MARK: settings

void SnapModule::settingsDidChange()
{
    const SnapSettings loaded = m_settings.load(SnapSettings::key(), SnapSettings{}).validated();
    if (loaded == m_preferences)
        return;
    const QList<HotkeyClaim> before = hotkeys();
    m_preferences = loaded;
    if (m_engine)
        m_engine->setSettings(m_preferences);
    if (m_groupManager) {
        m_groupManager->setCustomLayouts(m_preferences.customLayouts);
        m_groupManager->setZoneMargin(m_preferences.zoneMargin);
    }
    if (!m_preferences.snapAssistEnabled)
        hideAssist();
    syncResizeOverlays();
    updateMonitor();
    updateZoomWatcher();
    if (m_isRunning && hotkeys() != before)
        Q_EMIT hotkeysChanged();
    pushToPaneModel();
}

// MARK: preferences

QWidget* SnapModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    if (!m_paneModel) {
        m_layoutStore = std::make_unique<LayoutStore>(m_settings);
        m_paneModel = std::make_unique<SnapPaneModel>(m_preferences, m_settings, *m_layoutStore, &m_systemSettings);
        pushToPaneModel();
    }
    return new SnapPane(*m_paneModel, context, parent);
}

void SnapModule::pushToPaneModel()
{
    if (!m_paneModel)
        return;
    m_paneModel->setSettings(m_preferences);
    m_paneModel->setSelection(LayoutSelectionModel(m_layoutStore->all(), m_preferences.enabledLayoutIDs));
    m_paneModel->setTilingApplyFailed(m_tilingApplyFailed);
}

// MARK: monitors

void SnapModule::updateMonitor()
{
    const bool wanted = m_isRunning && m_engine && m_factories.pointerSources
                        && (m_preferences.isOn(SnapTrigger::topEdge) || m_preferences.isOn(SnapTrigger::edges));
    if (wanted) {
        if (m_monitor)
            return;
        QPointer<SnapModule> self(this);
        m_monitor = std::make_unique<PointerMonitor>(m_factories.pointerSources(), [self] {
            return self && self->m_engine && self->m_engine->wantsPointerPolling();
        });
        connect(m_monitor.get(), &PointerMonitor::input, this, [this](const PointerEvent& event, const QRectF& screen) {
            if (m_engine)
                m_engine->handle(event, screen);
        });
        m_monitor->start();
        return;
    }
    if (m_monitor) {
        m_monitor->stop();
        m_monitor.reset();
    }
    resetDrag();
}

void SnapModule::updateZoomWatcher()
{
    const bool wanted = m_isRunning && m_engine && m_factories.hoverInstaller && m_preferences.layoutPanelEnabled
                        && m_preferences.isOn(SnapTrigger::zoomButtonHover);
    if (wanted) {
        if (m_zoomWatcher)
            return;
        m_zoomScheduler = std::make_unique<windowkit::TimerDelayScheduler>();
        m_zoomWatcher = std::make_unique<ZoomButtonWatcher>(
            m_windows, *m_zoomScheduler, ZoomButtonWatcher::defaultDwell, m_factories.hoverInstaller);
        connect(m_zoomWatcher.get(), &ZoomButtonWatcher::hovered, this,
                [this](const windowkit::WindowHandle& window, const QRectF& frame) {
                    if (m_engine)
                        m_engine->openPanel(window, screenFor(frame));
                });
        m_zoomWatcher->start();
        return;
    }
    if (m_zoomWatcher) {
        m_zoomWatcher->stop();
        m_zoomWatcher.reset();
        m_zoomScheduler.reset();
    }
}

void SnapModule::resetDrag()
{
    if (m_panel)
        m_panel->hidePanel();
    if (m_engine)
        m_engine->reset();
}

void SnapModule::screenDidLock()
{
    hideAssist();
    resetDrag();
}

// MARK: snaps and forming

void SnapModule::onSnapped(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                           const QRectF& screen)
{
    if (m_engine && m_engine->lastSnappedFrame() && m_groupManager)
        m_groupManager->noteAppliedFrame(*m_engine->lastSnappedFrame(), window);
    updateForming(window, zone, layout, screen, false);
    syncResizeOverlays();
    presentAssist(layout, screen);
}

void SnapModule::onEdgeSnapped(const windowkit::WindowHandle& window, EdgeTarget target, const QRectF& screen,
                               bool holds)
{
    if (holds && formsGroup(target) && m_forming) {
        const Zone targetZone = zone(target);
        if (const auto layout = m_forming->edgeLayout(m_groupManager.get(), window, targetZone, screen)) {
            if (m_engine && m_engine->lastSnappedFrame() && m_groupManager)
                m_groupManager->noteAppliedFrame(*m_engine->lastSnappedFrame(), window);
            updateForming(window, targetZone, *layout, screen, true);
            syncResizeOverlays();
            presentAssist(*layout, screen);
            return;
        }
    }
    if (m_forming)
        m_forming->forget(window);
    hideAssist();
}

void SnapModule::updateForming(const windowkit::WindowHandle& window, const Zone& zone, const Layout& layout,
                               const QRectF& screen, bool fromEdge)
{
    if (!m_forming)
        return;
    const std::optional<QRectF> applied = m_engine ? m_engine->lastSnappedFrame() : std::nullopt;
    noteGroupsChange([&] {
        m_forming->update(m_groupManager.get(), m_preferences.groupActionsEnabled, window, zone, layout, screen,
                          applied, fromEdge);
    });
}

void SnapModule::noteGroupsChange(const std::function<void()>& change)
{
    const QList<GroupShape> before = shapes(m_groupManager.get());
    change();
    if (shapes(m_groupManager.get()) != before)
        Q_EMIT groupsChanged();
}

void SnapModule::restoreGroup(int id)
{
    if (!m_groupManager)
        return;
    noteGroupsChange([&] { m_groupManager->restore(id); });
    syncResizeOverlays();
}

// MARK: hot keys

QList<HotkeyClaim> SnapModule::hotkeys() const
{
    return SnapHotkeys::claims(m_preferences);
}

void SnapModule::hotkeyFired(const HotkeyClaim& claim)
{
    if (claim.ownerID != id() || !m_isRunning)
        return;
    const QString& action = claim.actionID;
    if (action == SnapHotkeys::panelOpenAction) {
        if (!m_preferences.layoutPanelEnabled || !m_preferences.isOn(SnapTrigger::panelShortcut))
            return;
        const auto focused = m_windows.focusedWindow();
        if (!focused || !m_engine)
            return;
        m_engine->openPanel(focused->handle, screenFor(focused->frame));
        return;
    }
    if (action.startsWith(QStringLiteral("group."))) {
        const auto number = SnapHotkeys::groupNumber(action);
        if (!number)
            return;
        restoreGroup(*number);
        if (!m_groupManager)
            syncResizeOverlays();
        return;
    }
    directSnap(action);
}

void SnapModule::directSnap(const QString& actionID)
{
    if (!m_preferences.isOn(SnapTrigger::directShortcuts) || !m_engine)
        return;
    const auto focused = m_windows.focusedWindow();
    if (!focused)
        return;
    if (const auto target = DirectShortcuts::target(actionID)) {
        // Reported as an edge snap, so it forms groups as a drag would; a window gone during the move is not.
        m_engine->snapToEdge(focused->handle, *target, screenFor(focused->frame), focused->isResizable);
        return;
    }
    if (actionID == DirectShortcuts::restoreAction()) {
        (void)m_engine->restore(focused->handle);
        if (m_forming)
            m_forming->forget(focused->handle);
        hideAssist();
    }
}

void SnapModule::setHotkey(const HotkeyBinding& binding, const QString& actionID)
{
    const auto next = SnapHotkeys::rebound(m_preferences, binding, actionID);
    if (!next)
        return;
    if (const auto saved = m_settings.save(*next, SnapSettings::key()); !saved)
        qCCritical(SnapLog::log).noquote() << QStringLiteral("atalho não gravado: %1").arg(saved.error());
}

// MARK: onboarding and menus

QList<OnboardingItem> SnapModule::onboardingItems() const
{
    return {
        OnboardingItem(nativeTilingItem, id(), onboardingkind::SystemSettingChange{SystemSetting::nativeTiling()},
                       QStringLiteral("setting.nativeTiling"), QStringLiteral("setting.nativeTiling.body"), false),
        OnboardingItem(QStringLiteral("snap.screenRecording"), id(),
                       onboardingkind::Permission{PermissionKind::screenRecording},
                       QStringLiteral("onboarding.screenRecording.title"),
                       QStringLiteral("onboarding.screenRecording.body"), false),
        OnboardingItem(QStringLiteral("snap.layoutsNote"), id(), onboardingkind::Notice{},
                       QStringLiteral("onboarding.snapLayouts.title"), QStringLiteral("onboarding.snapLayouts.body"),
                       false),
    };
}

QList<QAction*> SnapModule::menuItems(QObject* parent)
{
    QPointer<SnapModule> self(this);
    QAction* position = choiceMenuItem<PanelPosition>(
        L::string(QStringLiteral("snap.menu.panelPosition")), m_preferences.panelPosition,
        {{PanelPosition::top, L::string(QStringLiteral("snap.prefs.panel.position.top"))},
         {PanelPosition::bottom, L::string(QStringLiteral("snap.prefs.panel.position.bottom"))}},
        [self](const PanelPosition& chosen) {
            if (!self)
                return;
            SnapSettings next = self->m_preferences;
            next.panelPosition = chosen;
            if (const auto saved = self->m_settings.save(next.validated(), SnapSettings::key()); !saved)
                qCCritical(SnapLog::log).noquote()
                    << QStringLiteral("posição do painel não gravada: %1").arg(saved.error());
        },
        parent);
    position->setObjectName(QStringLiteral("snap.menu.panelPosition"));
    position->setEnabled(m_preferences.layoutPanelEnabled);

    const QString groupsTitle = L::string(QStringLiteral("snap.menu.groups"));
    auto* groups = new QAction(groupsTitle, parent);
    groups->setObjectName(QStringLiteral("snap.menu.groups"));
    // The action does not own its menu; the menu follows the action.
    auto* submenu = new QMenu(groupsTitle);
    submenu->setObjectName(QStringLiteral("snap.menu.groups.menu"));
    connect(groups, &QObject::destroyed, submenu, &QObject::deleteLater);
    connect(submenu, &QMenu::aboutToShow, submenu, [self, submenu] {
        submenu->clear();
        if (self)
            self->fillGroupsMenu(*submenu);
        else
            submenu->addAction(L::string(QStringLiteral("snap.menu.noGroups")))->setEnabled(false);
    });
    fillGroupsMenu(*submenu);
    groups->setMenu(submenu);
    return {position, groups};
}

void SnapModule::fillGroupsMenu(QMenu& menu)
{
    menu.clear();
    if (!m_groupManager || m_groupManager->groups().empty()) {
        QAction* none = menu.addAction(L::string(QStringLiteral("snap.menu.noGroups")));
        none->setObjectName(QStringLiteral("snap.menu.noGroups"));
        none->setEnabled(false);
        return;
    }
    QList<Layout> catalog = Layout::factoryCatalog();
    catalog.append(m_preferences.customLayouts);
    const auto& groups = m_groupManager->groups();
    const QStringList titles = GroupRestore::menuTitles(groups, catalog);
    QPointer<SnapModule> self(this);
    for (size_t i = 0; i < groups.size(); ++i) {
        QAction* item = menu.addAction(titles.value(qsizetype(i)));
        item->setObjectName(QStringLiteral("snap.menu.group.%1").arg(groups[i].id));
        item->setData(groups[i].id);
        connect(item, &QAction::triggered, this, [self, item] {
            bool ok = false;
            const int id = item->data().toInt(&ok);
            if (self && ok)
                self->restoreGroup(id);
        });
    }
}

}  // namespace qv::snap

#include "moc_SnapModule.cpp"
