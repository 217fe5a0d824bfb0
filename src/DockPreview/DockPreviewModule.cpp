#include "DockPreview/DockPreviewModule.h"

#include <QFuture>

#include "DockPreview/DockPane.h"
#include "DockPreview/DockPaneModel.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"

namespace qv::dockpreview {

bool holds(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top()
           && point.y() < rect.top() + rect.height();
}

bool isSameDockItem(const windowkit::DockIcon& a, const windowkit::DockIcon& b)
{
    if (a.bundleID && b.bundleID)
        return *a.bundleID == *b.bundleID;
    if (!a.bundleID && !b.bundleID)
        return a.appName == b.appName && a.kind == b.kind;
    return false;
}

bool isUsable(const std::optional<windowkit::DockSnapshot>& snapshot)
{
    return snapshot && !snapshot->frame().isEmpty() && snapshot->frame().intersects(snapshot->screen());
}

DockPreviewModule::DockPreviewModule(const Services& services, Callbacks callbacks, QObject* parent)
    : Module(parent), m_settings(services.settings), m_windows(services.windows), m_windowEvents(services.windowEvents),
      m_registry(services.registry), m_thumbnails(services.thumbnails), m_cache(services.cache),
      m_dockReader(services.dockReader), m_passingScheduler(services.passingScheduler),
      m_callbacks(std::move(callbacks)), m_cellFacts(m_windows, m_registry, m_callbacks.icons)
{
    if (!m_callbacks.clock)
        m_callbacks.clock = [] { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); };
    if (!m_callbacks.pointerLocation)
        m_callbacks.pointerLocation = [] { return QPointF(); };
    if (!m_callbacks.screens)
        m_callbacks.screens = [] { return QList<QRectF>(); };
    m_preferences = m_settings.load(DockPreviewSettings::key(), DockPreviewSettings{}).validated();
    QPointer<DockPreviewModule> self(this);
    m_settingsObserver = m_settings.observe(DockPreviewSettings::key(), [self] {
        if (self)
            self->settingsDidChange();
    });
}

DockPreviewModule::~DockPreviewModule()
{
    stop();
}

QList<OnboardingItem> DockPreviewModule::onboardingItems() const
{
    return {OnboardingItem(
        QStringLiteral("dock.screenRecording"), id(), onboardingkind::Permission{PermissionKind::screenRecording},
        QStringLiteral("onboarding.screenRecording.title"), QStringLiteral("onboarding.screenRecording.body"), false)};
}

QWidget* DockPreviewModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new DockPane(*paneModelIfNeeded(), context, parent);
}

DockPaneModel* DockPreviewModule::paneModelIfNeeded()
{
    if (!m_paneModel)
        m_paneModel = new DockPaneModel(m_preferences, this, this);
    return m_paneModel;
}

bool DockPreviewModule::persist(const DockPreviewSettings& settings)
{
    const auto saved = m_settings.save(settings.validated(), DockPreviewSettings::key());
    if (!saved)
        qWarning("dock: settings not saved: %s", qPrintable(saved.error()));
    return bool(saved);
}

void DockPreviewModule::settingsDidChange()
{
    const DockPreviewSettings next = m_settings.load(DockPreviewSettings::key(), DockPreviewSettings{}).validated();
    if (next == m_preferences)
        return;
    m_preferences = next;
    if (m_paneModel)
        m_paneModel->setSettings(next);
    if (m_panel) {
        m_panel->setCellSize(next.cellSize());
        m_panel->setThumbnailActions(next.thumbnailActions);
    }
    refreshPanelIfOpen();
}

Expected<void, SuiteError> DockPreviewModule::start()
{
    if (m_isRunning)
        return {};
    if (!m_windows.isTrusted())
        return Unexpected(SuiteError{QStringLiteral("dock"), 0, QStringLiteral("accessibilityNotGranted")});
    m_isRunning = true;

    QPointer<DockPreviewModule> self(this);
    const auto pointer = [self](const InputEvent& event) {
        if (self)
            self->pointerEvent(event);
    };
    if (m_callbacks.monitorInstaller) {
        const quint64 both = EventMask::leftMouseDown | EventMask::mouseMoved;
        if (auto tap = m_callbacks.monitorInstaller(MonitorScope::tap, both, pointer)) {
            m_monitorCancellers.append(std::move(*tap));
        } else {
            // Without the tap the agent's own windows report only movement: their clicks never reach the Dock.
            if (auto global = m_callbacks.monitorInstaller(MonitorScope::global, both, pointer))
                m_monitorCancellers.append(std::move(*global));
            if (auto local = m_callbacks.monitorInstaller(MonitorScope::local, EventMask::mouseMoved, pointer))
                m_monitorCancellers.append(std::move(*local));
        }
    }
    m_windowSubscription = m_windowEvents.subscribe([self](const windowkit::WindowEvent& event) {
        if (self)
            self->windowsChanged(event);
    });
    if (m_callbacks.screenLock) {
        m_screenLock = m_callbacks.screenLock();
        if (m_screenLock)
            connect(m_screenLock.get(), &ui::ScreenLockObserver::locked, this, &DockPreviewModule::dismiss);
    }
    if (m_callbacks.onScreenIDs) {
        const std::function<double()> clock = m_callbacks.clock;
        m_passingCapture = std::make_unique<windowkit::PassingThumbnailCapture>(
            m_windowEvents, m_registry, m_thumbnails, m_cache, m_preferences.cellSize(), m_passingScheduler,
            m_callbacks.onScreenIDs, [] { return SteadyClock::now(); });
        m_passingCapture->start();
    }
    return {};
}

void DockPreviewModule::stop()
{
    if (!m_isRunning)
        return;
    m_isRunning = false;
    const QList<Canceller> cancellers = std::exchange(m_monitorCancellers, {});
    for (const Canceller& cancel : cancellers)
        if (cancel)
            cancel();
    removePanelMonitors();
    m_windowSubscription = Subscription();
    if (m_passingCapture) {
        m_passingCapture->stop();
        m_passingCapture.reset();
    }
    m_screenLock.reset();
    m_machine = DockHoverMachine();
    closePanel();
    if (m_panel) {
        m_panel->closePanel();
        m_panel.reset();
    }
    m_lastSnapshot.reset();
    m_lastUnusableReadAt.reset();
    m_refusedIcon.reset();
    m_cellFacts.forgetIcons();
}

// ---- the pointer feed

void DockPreviewModule::pointerEvent(const InputEvent& event)
{
    // The position is read now, not taken from the event: the module's own space is the one the reader answers in.
    const QPointF point = m_callbacks.pointerLocation();
    if (event.type == InputEvent::Type::leftMouseDown) {
        dockClicked(point, event.clickCount, event.timestamp);
        return;
    }
    if (event.type == InputEvent::Type::mouseMoved && m_isRunning)
        feed(point, event.timestamp);
}

void DockPreviewModule::feed(QPointF point, double at)
{
    const bool inside = m_panel && m_panel->isPanelVisible() && holds(m_panel->frameOnScreen(), point);
    const std::optional<windowkit::DockIcon> raw = iconUnder(point, at);
    repositionIfIconMoved(raw);
    std::optional<windowkit::DockIcon> current = raw;
    if (raw && m_machine.currentIcon() && isSameDockItem(*raw, *m_machine.currentIcon()))
        current = m_machine.currentIcon();
    std::optional<windowkit::DockIcon> eligible;
    if (current && current->isRunning && current->kind == windowkit::DockIconKind::application)
        eligible = current;
    if (eligible && m_refusedIcon && isSameDockItem(*eligible, *m_refusedIcon))
        eligible.reset();
    else
        m_refusedIcon.reset();
    const HoverOutput output =
        m_machine.handle(hoverinput::Pointer{point, eligible, inside, at}, m_preferences.hoverConfig());
    Q_EMIT machineOutput(output);
    if (std::holds_alternative<hoveroutput::Close>(output)) {
        closePanel();
    } else if (const auto* open = std::get_if<hoveroutput::Open>(&output)) {
        requestOpen(open->icon);
    } else if (const auto* to = std::get_if<hoveroutput::SwitchTo>(&output)) {
        requestOpen(to->icon);
    }
    rearmTimer(eligible, inside);
}

void DockPreviewModule::requestOpen(const windowkit::DockIcon& icon)
{
    m_pendingOpen = icon;
    m_revealRetries = 0;
    attemptOpen();
}

bool DockPreviewModule::isNearDock(QPointF point) const
{
    if (isUsable(m_lastSnapshot)) {
        const QRectF around =
            m_lastSnapshot->frame().adjusted(-dockVicinity, -dockVicinity, dockVicinity, dockVicinity);
        if (holds(around, point))
            return true;
    }
    return isInRevealBand(point);
}

std::optional<windowkit::DockIcon> DockPreviewModule::iconUnder(QPointF point, double at)
{
    if (!isNearDock(point)) {
        if (!m_machine.isOpen())
            m_lastSnapshot.reset();
        return std::nullopt;
    }
    if (!isUsable(m_lastSnapshot)) {
        // A hidden Dock is read at most once per interval while the pointer waits near it.
        if (m_lastUnusableReadAt && *m_lastUnusableReadAt <= at && at - *m_lastUnusableReadAt < unusableReadInterval)
            return std::nullopt;
        m_lastSnapshot = m_dockReader.snapshot();
        if (isUsable(m_lastSnapshot))
            m_lastUnusableReadAt.reset();
        else
            m_lastUnusableReadAt = at;
    }
    if (!isUsable(m_lastSnapshot))
        return std::nullopt;
    return windowkit::DockReader::iconAt(point, *m_lastSnapshot);
}

bool DockPreviewModule::isInRevealBand(QPointF point) const
{
    struct Band {
        windowkit::DockEdge edge;
        /// A bottom Dock above the screen's centre lies along the top edge.
        bool atTop = false;
    };
    QList<Band> bands;
    const bool known = m_lastSnapshot && !m_lastSnapshot->frame().isEmpty();
    if (known) {
        const bool top = m_lastSnapshot->edge() == windowkit::DockEdge::bottom
                         && m_lastSnapshot->frame().center().y() > m_lastSnapshot->screen().center().y();
        bands.append({m_lastSnapshot->edge(), top});
    } else {
        // X11 panels often run along the top, which the reader reports as a bottom Dock.
        bands = {{windowkit::DockEdge::bottom, false},
                 {windowkit::DockEdge::left, false},
                 {windowkit::DockEdge::right, false},
                 {windowkit::DockEdge::bottom, true}};
    }
    for (const QRectF& screen : m_callbacks.screens()) {
        if (!holds(screen, point))
            continue;
        for (const Band& band : bands) {
            QRectF strip;
            switch (band.edge) {
            case windowkit::DockEdge::bottom:
                strip = band.atTop ? QRectF(screen.left(), screen.top() + screen.height() - revealBandDepth,
                                            screen.width(), revealBandDepth)
                                   : QRectF(screen.left(), screen.top(), screen.width(), revealBandDepth);
                break;
            case windowkit::DockEdge::left:
                strip = QRectF(screen.left(), screen.top(), revealBandDepth, screen.height());
                break;
            case windowkit::DockEdge::right:
                strip = QRectF(screen.left() + screen.width() - revealBandDepth, screen.top(), revealBandDepth,
                               screen.height());
                break;
            }
            if (holds(strip, point))
                return true;
        }
    }
    return false;
}

void DockPreviewModule::repositionIfIconMoved(const std::optional<windowkit::DockIcon>& icon)
{
    if (!icon || !m_machine.currentIcon() || !isSameDockItem(*icon, *m_machine.currentIcon()) || !m_positionedIcon)
        return;
    if (icon->frame != m_positionedIcon->frame)
        reposition(*icon);
}

// ---- the one timer

void DockPreviewModule::armTimer(double delay, TimerPurpose purpose)
{
    disarmTimer();
    m_timerPurpose = purpose;
    if (!m_callbacks.scheduler)
        return;
    QPointer<DockPreviewModule> self(this);
    m_cancelTimer = m_callbacks.scheduler(delay, [self] {
        if (self)
            self->timerFired();
    });
}

void DockPreviewModule::disarmTimer()
{
    if (m_cancelTimer && *m_cancelTimer)
        (*m_cancelTimer)();
    m_cancelTimer.reset();
    m_timerPurpose.reset();
}

void DockPreviewModule::rearmTimer(const std::optional<windowkit::DockIcon>& over, bool insidePanel)
{
    if (m_pendingOpen)
        return;
    if (m_machine.isOpen()) {
        if (over || insidePanel)
            disarmTimer();
        else
            armTimer(DockPreviewSettings::closeGrace, TimerPurpose::hover);
        return;
    }
    if (!over) {
        disarmTimer();
        return;
    }
    if (m_refusedIcon && isSameDockItem(*m_refusedIcon, *over))
        disarmTimer();
    else
        armTimer(m_preferences.hoverConfig().openDwell, TimerPurpose::hover);
}

void DockPreviewModule::timerFired()
{
    const std::optional<TimerPurpose> purpose = m_timerPurpose;
    // It has fired: its canceller is dropped, not called.
    m_cancelTimer.reset();
    m_timerPurpose.reset();
    if (purpose == TimerPurpose::reveal)
        attemptOpen();
    else
        feed(m_callbacks.pointerLocation(), m_callbacks.clock());
}

// ---- panel monitors, Escape and clicks

void DockPreviewModule::installPanelMonitors()
{
    if (!m_panelMonitorCancellers.isEmpty() || !m_callbacks.monitorInstaller)
        return;
    QPointer<DockPreviewModule> self(this);
    const auto click = [self](const InputEvent&) {
        if (self)
            self->clickedOutside(self->m_callbacks.pointerLocation());
    };
    const auto key = [self](const InputEvent& event) {
        if (self && event.keyCode == kEscapeKeyCode)
            self->escapePressed();
    };
    if (auto c = m_callbacks.monitorInstaller(MonitorScope::global, EventMask::leftMouseDown, click))
        m_panelMonitorCancellers.append(std::move(*c));
    if (auto c = m_callbacks.monitorInstaller(MonitorScope::global, EventMask::keyDown, key))
        m_panelMonitorCancellers.append(std::move(*c));
    if (auto c = m_callbacks.monitorInstaller(MonitorScope::local, EventMask::keyDown, key))
        m_panelMonitorCancellers.append(std::move(*c));
}

void DockPreviewModule::removePanelMonitors()
{
    const QList<Canceller> cancellers = std::exchange(m_panelMonitorCancellers, {});
    for (const Canceller& cancel : cancellers)
        if (cancel)
            cancel();
}

void DockPreviewModule::clickedOutside(QPointF point)
{
    if (!m_isRunning || !m_machine.isOpen())
        return;
    if (m_panel && holds(m_panel->frameOnScreen(), point))
        return;
    Q_EMIT machineOutput(m_machine.handle(hoverinput::ClickOutside{}, m_preferences.hoverConfig()));
    closePanel();
}

void DockPreviewModule::escapePressed()
{
    if (!m_isRunning || !m_machine.isOpen())
        return;
    Q_EMIT machineOutput(m_machine.handle(hoverinput::Escape{}, m_preferences.hoverConfig()));
    closePanel();
}

void DockPreviewModule::dockClicked(QPointF point, int clickCount, double at)
{
    if (!m_isRunning)
        return;
    if (!isNearDock(point)) {
        // A press away from the Dock disarms a pending double click.
        (void)m_doubleClick.registerPress(std::nullopt, 1, std::nullopt);
        return;
    }
    const std::optional<windowkit::DockIcon> icon = iconUnder(point, at);
    std::optional<QString> bundle;
    if (icon && icon->kind == windowkit::DockIconKind::application)
        bundle = icon->bundleID;
    const double when = at > 0 ? at : m_callbacks.clock();
    const std::optional<QString> front =
        m_callbacks.frontmostApplication ? m_callbacks.frontmostApplication(when) : std::nullopt;
    if (const auto target = m_doubleClick.registerPress(bundle, clickCount, front))
        minimizeAll(*target);
}

void DockPreviewModule::minimizeAll(const QString& bundleID)
{
    if (m_machine.isOpen())
        dismiss();
    m_registry.reseedIfNeeded();
    QList<windowkit::WindowHandle> minimized;
    for (const windowkit::RegisteredWindow& window :
         windowkit::RegisteredWindow::withoutAuxiliaryBands(m_registry.windowsByRecentUse())) {
        if (window.appBundleID != bundleID || !window.isOnCurrentSpace || window.isMinimized
            || !window.hasStandardWindowSubrole() || !window.handle.hasAXElement())
            continue;
        m_windows.minimize(window.handle);
        minimized.append(window.handle);
    }
    Q_EMIT minimizedAll(bundleID, minimized);
}

}  // namespace qv::dockpreview

#include "moc_DockPreviewModule.cpp"
