#include "Switcher/SwitcherModule.h"

#include <algorithm>

#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/MenuActionItem.h"
#include "Switcher/EntryFilter.h"
#include "Switcher/SwitcherPane.h"
#include "Switcher/SwitcherPaneModel.h"
#include "WindowKit/DelayScheduler.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/TimerDelayScheduler.h"
#include "WindowKit/WindowActionPlan.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"
#include "WindowKitThumbnails/ThumbnailCache.h"

namespace qv::switcher {

SwitcherModule::SwitcherModule(const Services& services, std::unique_ptr<HotkeyCapturing> capture, Callbacks callbacks,
                               std::chrono::milliseconds panelDelay, QObject* parent)
    : Module(parent), m_settings(services.settings), m_windows(services.windows), m_windowEvents(services.windowEvents),
      m_registry(services.registry), m_thumbnails(services.thumbnails), m_cache(services.cache),
      m_groupProviders(services.groupProviders), m_scheduler(services.scheduler), m_capture(std::move(capture)),
      m_callbacks(std::move(callbacks)), m_panelDelay(panelDelay), m_cellFacts(m_windows, m_registry, m_callbacks.icons)
{
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<windowkit::TimerDelayScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    if (!m_callbacks.clock)
        m_callbacks.clock = [] { return SteadyClock::now(); };
    m_preferences = m_settings.load(SwitcherSettings::key(), SwitcherSettings{}).validated();
    QPointer<SwitcherModule> self(this);
    const auto changed = [self] {
        if (self)
            self->settingsDidChange();
    };
    m_settingsObserver = m_settings.observe(SwitcherSettings::key(), changed);
    // Another process of the suite may write the record too.
    m_sharedDomainObserver = m_settings.observeSharedDomain(changed);
}

SwitcherModule::~SwitcherModule()
{
    stop();
}

double SwitcherModule::seconds() const
{
    return windowkit::ThumbnailCache::seconds(m_callbacks.clock());
}

SwitcherPaneModel* SwitcherModule::paneModelIfNeeded()
{
    if (!m_paneModel) {
        m_paneModel = new SwitcherPaneModel(m_preferences, this, this);
        m_paneModel->setHeldElsewhere(m_heldElsewhere);
    }
    return m_paneModel;
}

QWidget* SwitcherModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new SwitcherPane(*paneModelIfNeeded(), context, parent);
}

bool SwitcherModule::persist(const SwitcherSettings& settings)
{
    const auto saved = m_settings.save(settings.validated(), SwitcherSettings::key());
    if (!saved)
        qWarning("switcher: settings not saved: %s", qPrintable(saved.error()));
    return bool(saved);
}

QList<OnboardingItem> SwitcherModule::onboardingItems() const
{
    return {OnboardingItem(
        QStringLiteral("switcher.screenRecording"), id(), onboardingkind::Permission{PermissionKind::screenRecording},
        QStringLiteral("onboarding.screenRecording.title"), QStringLiteral("onboarding.screenRecording.body"), false)};
}

QList<QAction*> SwitcherModule::menuItems(QObject* parent)
{
    const bool isOn = m_preferences.applicationsHotkeyEnabled;
    QPointer<SwitcherModule> self(this);
    auto* item = new MenuActionItem(
        L::string(QStringLiteral("switcher.pane.applicationsHotkey")), isOn,
        [self, isOn] {
            if (!self)
                return;
            SwitcherSettings next = self->m_preferences;
            next.applicationsHotkeyEnabled = !isOn;
            (void)self->persist(next);
        },
        parent);
    item->setObjectName(QStringLiteral("switcher.pane.applicationsHotkey"));
    return {item};
}

bool SwitcherModule::wantsAutomaticRestart() const
{
    return m_preferences.disabledByTimeout && m_preferences.timeoutDisableCount < timeoutDisableLimit;
}

Expected<void, SuiteError> SwitcherModule::start()
{
    if (m_isRunning)
        return {};
    if (!m_windows.isTrusted())
        return Unexpected(SuiteError{QStringLiteral("switcher"), 0, QStringLiteral("accessibilityNotGranted")});
    const SwitcherSettings before = m_preferences;
    m_isRunning = true;
    m_sawTimeoutEpisode = false;
    if (m_preferences.disabledByTimeout) {
        SwitcherSettings next = m_preferences;
        next.disabledByTimeout = false;
        (void)persist(next);
    }
    QPointer<SwitcherModule> self(this);
    m_windowSubscription = m_windowEvents.subscribe([self](const windowkit::WindowEvent&) {
        if (self)
            self->refreshPanelIfOpen();
    });
    if (m_callbacks.screenLock) {
        m_screenLock = m_callbacks.screenLock();
        if (m_screenLock)
            connect(m_screenLock.get(), &ui::ScreenLockObserver::locked, this, &SwitcherModule::dismissByEscape);
    }
    connect(m_capture.get(), &HotkeyCapturing::hotkeyPressed, this, &SwitcherModule::hotkeyPressed);
    connect(m_capture.get(), &HotkeyCapturing::modifierReleased, this, &SwitcherModule::modifierReleased);
    connect(m_capture.get(), &HotkeyCapturing::escapePressed, this, &SwitcherModule::dismissByEscape);
    connect(m_capture.get(), &HotkeyCapturing::excessiveTimeouts, this, &SwitcherModule::keyboardDelayDetected);
    connect(m_capture.get(), &HotkeyCapturing::heldElsewhereChanged, this, &SwitcherModule::setHeldElsewhere);
    const auto started = m_capture->start(bindings());
    if (!started) {
        undoStart(before);
        return Unexpected(SuiteError{QStringLiteral("switcher"), qint64(started.error()),
                                     QStringLiteral("the keyboard capture did not start")});
    }
    return {};
}

void SwitcherModule::undoStart(const SwitcherSettings& before)
{
    m_capture->stop();
    setHeldElsewhere({});
    m_windowSubscription.cancel();
    m_screenLock.reset();
    m_isRunning = false;
    if (m_preferences.disabledByTimeout != before.disabledByTimeout) {
        SwitcherSettings restored = m_preferences;
        restored.disabledByTimeout = before.disabledByTimeout;
        (void)persist(restored);
    }
}

void SwitcherModule::stop()
{
    if (!m_isRunning)
        return;
    m_isRunning = false;
    m_capture->stop();
    // A stopped capture keeps nothing pending: nothing is left for the user to wait for.
    setHeldElsewhere({});
    m_windowSubscription.cancel();
    m_screenLock.reset();
    m_panelTask.cancel();
    m_panelPending = false;
    if (m_captureRun)
        m_captureRun->cancelled = true;
    m_captureRun.reset();
    ++m_thumbnailGeneration;
    m_session = SwitcherSession();
    if (m_panel) {
        m_panel->hide();
        m_panel->close();
        m_panel.reset();
    }
    m_currentEntries.clear();
    m_currentCells.clear();
    m_thumbnailImages.clear();
    m_requestedThumbnailIDs.clear();
    m_cellFacts.forgetIcons();
    if (!m_sawTimeoutEpisode && m_preferences.timeoutDisableCount > 0) {
        SwitcherSettings next = m_preferences;
        next.timeoutDisableCount = 0;
        next.disabledByTimeout = false;
        (void)persist(next);
    }
}

void SwitcherModule::settingsDidChange()
{
    const SwitcherSettings loaded = m_settings.load(SwitcherSettings::key(), SwitcherSettings{}).validated();
    if (loaded == m_preferences)
        return;
    const QList<SwitcherBinding> previous = bindings();
    m_preferences = loaded;
    if (m_paneModel)
        m_paneModel->setSettings(m_preferences);
    if (m_panel)
        m_panel->setActions(m_preferences.thumbnailActions);
    if (m_isRunning && bindings() != previous)
        (void)m_capture->start(bindings());
    if (m_panel)
        m_panel->setCellSize(m_preferences.cellSize());
    refreshPanelIfOpen();
}

void SwitcherModule::setHeldElsewhere(const QList<SwitcherBinding>& bindings)
{
    if (bindings == m_heldElsewhere)
        return;
    m_heldElsewhere = bindings;
    if (m_paneModel)
        m_paneModel->setHeldElsewhere(m_heldElsewhere);
}

void SwitcherModule::keyboardDelayDetected()
{
    if (!m_isRunning)
        return;
    m_sawTimeoutEpisode = true;
    const qint64 count = m_preferences.timeoutDisableCount + 1;
    SwitcherSettings next = m_preferences;
    next.timeoutDisableCount = count;
    next.disabledByTimeout = true;
    (void)persist(next);
    QPointer<SwitcherModule> self(this);
    Q_EMIT disableRequested();
    if (!self)
        return;
    if (m_isRunning)
        stop();
    if (m_callbacks.notifyTimeout)
        m_callbacks.notifyTimeout(L::string(QStringLiteral("switcher.timeout.title")),
                                  L::string(count == 1 ? QStringLiteral("switcher.timeout.body.first")
                                                       : QStringLiteral("switcher.timeout.body.final")));
}

// Session driving

QList<SwitcherEntry> SwitcherModule::entriesFor(SwitcherMode mode) const
{
    const QList<windowkit::RegisteredWindow>& windows = m_registry.windowsByRecentUse();
    if (mode == SwitcherMode::applications)
        return EntryFilter::applications(windows, m_preferences.filter);
    return SwitcherEntry::groupEntries(m_groupProviders.groupSnapshots(),
                                       EntryFilter::eligible(windows, m_preferences.filter));
}

void SwitcherModule::hotkeyPressed(const SwitcherBinding& binding)
{
    if (!m_isRunning)
        return;
    m_registry.reseedIfNeeded();
    const QList<SwitcherEntry> entries = entriesFor(binding.mode);
    handle(m_session.handle(sessioninput::Hotkey{binding.reverse, binding.mode}, entries), entries);
    if (!m_session.isOpen())
        m_capture->endSession();
}

void SwitcherModule::modifierReleased()
{
    const QList<SwitcherEntry> entries = m_currentEntries;
    handle(m_session.handle(sessioninput::ModifierReleased{}, entries), entries);
}

void SwitcherModule::dismissByEscape()
{
    const QList<SwitcherEntry> entries = m_currentEntries;
    handle(m_session.handle(sessioninput::Escape{}, entries), entries);
}

void SwitcherModule::handle(const SessionOutput& output, const QList<SwitcherEntry>& entries)
{
    Q_UNUSED(entries);
    Q_EMIT sessionOutput(output);
    std::visit(overloaded{
                   [this](const sessionoutput::ShowPanel& show) { showPanel(show.entries, show.selected); },
                   [this](const sessionoutput::Select& select) {
                       m_pendingSelection = select.index;
                       if (m_panelPending)
                           return;
                       if (m_panel)
                           m_panel->render(m_currentCells, select.index);
                   },
                   [this](const sessionoutput::Activate& activation) {
                       closePanel();
                       activate(activation.entry);
                   },
                   [this](const sessionoutput::CloseWindow& close) {
                       if (const auto* window = std::get_if<SwitcherEntry::Window>(&close.entry.value))
                           m_windows.close(window->window.handle);
                   },
                   [](const sessionoutput::None&) {},
                   [this](const sessionoutput::Dismiss&) { closePanel(); },
               },
               output);
}

void SwitcherModule::showPanel(const QList<SwitcherEntry>& entries, qsizetype selected)
{
    m_currentEntries = entries;
    m_thumbnailImages.clear();
    m_cellFacts.forgetWindows();
    m_currentCells = cells(entries, false);
    m_pendingSelection = selected;
    if (m_panelDelay <= std::chrono::milliseconds(0)) {
        m_panelTask.cancel();
        m_panelPending = false;
        presentPanel();
        return;
    }
    QPointer<SwitcherModule> self(this);
    m_panelPending = true;
    m_panelTask = m_scheduler->schedule(m_panelDelay, [self] {
        if (self)
            self->presentPanel();
    });
}

void SwitcherModule::presentPanel()
{
    m_panelTask = Subscription();
    m_panelPending = false;
    if (!m_panel && m_callbacks.panelFactory)
        m_panel = m_callbacks.panelFactory();
    if (!m_panel)
        return;
    m_panel->setCellSize(m_preferences.cellSize());
    m_panel->setActions(m_preferences.thumbnailActions);
    QPointer<SwitcherModule> self(this);
    m_panel->setOnHover([self](qsizetype index) {
        if (self)
            self->handle(self->m_session.handle(sessioninput::Hover{index}, self->m_currentEntries),
                         self->m_currentEntries);
    });
    m_panel->setOnClick([self](qsizetype index) {
        if (self)
            self->handle(self->m_session.handle(sessioninput::Click{index}, self->m_currentEntries),
                         self->m_currentEntries);
    });
    m_panel->setOnAction([self](ui::ThumbnailAction action, qsizetype index) {
        if (self)
            self->perform(action, index);
    });
    m_currentCells = cells(m_currentEntries, true);
    m_panel->render(m_currentCells, m_pendingSelection);
    m_panel->show(m_callbacks.screenUnderCursor ? m_callbacks.screenUnderCursor() : std::nullopt);
    Q_EMIT panelPresented();
    captureThumbnails(m_currentEntries);
}

void SwitcherModule::closePanel()
{
    m_capture->endSession();
    m_panelTask.cancel();
    const bool wasPending = m_panelPending;
    m_panelPending = false;
    ++m_thumbnailGeneration;
    if (m_captureRun)
        m_captureRun->cancelled = true;
    m_captureRun.reset();
    if (m_panel)
        m_panel->hide();
    m_currentEntries.clear();
    m_currentCells.clear();
    m_cellFacts.forgetWindows();
    m_thumbnailImages.clear();
    m_requestedThumbnailIDs.clear();
    if (m_panel || wasPending)
        Q_EMIT panelClosed();
}

void SwitcherModule::refreshPanelIfOpen()
{
    if (!m_session.isOpen() || !m_session.mode())
        return;
    const QList<SwitcherEntry> entries = entriesFor(*m_session.mode());
    if (entries.isEmpty()) {
        dismissByEscape();
        return;
    }
    m_currentEntries = entries;
    m_currentCells = cells(entries, !m_panelPending);
    m_pendingSelection = std::min(entries.size() - 1, m_session.selection());
    if (m_panelPending)
        return;
    bool anyNew = false;
    for (const SwitcherEntry& entry : entries) {
        std::visit(overloaded{
                       [&](const SwitcherEntry::Window& w) {
                           if (w.window.handle.id && !m_requestedThumbnailIDs.contains(*w.window.handle.id))
                               anyNew = true;
                       },
                       [&](const SwitcherEntry::Group& g) {
                           for (const auto& member : g.windows)
                               if (member.handle.id && !m_requestedThumbnailIDs.contains(*member.handle.id))
                                   anyNew = true;
                       },
                       [](const SwitcherEntry::Application&) {},
                   },
                   entry.value);
    }
    if (anyNew)
        captureThumbnails(entries);
    if (m_panel)
        m_panel->render(m_currentCells, m_pendingSelection);
}

void SwitcherModule::activate(const SwitcherEntry& entry)
{
    Q_EMIT activated(entry);
    std::visit(overloaded{
                   [this](const SwitcherEntry::Window& w) {
                       const windowkit::WindowHandle& handle = w.window.handle;
                       if (!handle.hasAXElement()) {
                           if (m_callbacks.activateApplication)
                               m_callbacks.activateApplication(handle.ownerPID);
                           return;
                       }
                       if (w.window.isMinimized)
                           m_windows.deminimize(handle);
                       m_windows.raise(handle);
                   },
                   [this](const SwitcherEntry::Application& application) {
                       for (const auto& window : m_registry.windowsByRecentUse()) {
                           if (window.appBundleID == application.bundleID) {
                               if (m_callbacks.activateApplication)
                                   m_callbacks.activateApplication(window.handle.ownerPID);
                               return;
                           }
                       }
                       if (m_callbacks.activateBundle)
                           m_callbacks.activateBundle(application.bundleID);
                   },
                   [this](const SwitcherEntry::Group& group) { m_groupProviders.restoreGroup(group.id); },
               },
               entry.value);
}

void SwitcherModule::perform(ui::ThumbnailAction action, qsizetype index)
{
    if (!m_session.isOpen() || index < 0 || index >= m_currentEntries.size())
        return;
    const auto* entry = std::get_if<SwitcherEntry::Window>(&m_currentEntries[index].value);
    if (!entry)
        return;
    const windowkit::RegisteredWindow window = entry->window;
    m_cellFacts.forgetWindow(window.handle);
    switch (action) {
    case ui::ThumbnailAction::close: {
        const QList<SwitcherEntry> entries = m_currentEntries;
        handle(m_session.handle(sessioninput::Close{index}, entries), entries);
        break;
    }
    case ui::ThumbnailAction::minimize: {
        const QList<SwitcherEntry> entries = m_currentEntries;
        handle(m_session.handle(sessioninput::Minimize{index}, entries), entries);
        m_windows.minimize(window.handle);
        break;
    }
    case ui::ThumbnailAction::maximize:
        if (m_preferences.greenButtonMode == ui::GreenButtonMode::fillScreen) {
            m_windows.fill(window.handle);
        } else {
            dismissByEscape();
            m_windows.maximize(window.handle);
        }
        break;
    case ui::ThumbnailAction::terminate:
        terminate(window);
        break;
    }
}

void SwitcherModule::terminate(const windowkit::RegisteredWindow& window)
{
    dismissByEscape();
    const qint32 pid = window.handle.ownerPID;
    if (m_terminateGesture.registerPress(window.handle, seconds()) == ui::TerminateGesture::Decision::terminate) {
        m_windows.terminate(pid, false);
        return;
    }
    if (!m_callbacks.confirmForceTerminate)
        return;
    QPointer<SwitcherModule> self(this);
    m_callbacks.confirmForceTerminate(window.appName, [self, pid](bool confirmed) {
        if (confirmed && self)
            self->m_windows.terminate(pid, true);
    });
}

}  // namespace qv::switcher

#include "moc_SwitcherModule.cpp"
