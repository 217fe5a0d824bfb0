#include "ClipboardX11/ClipboardModule.h"

#include <atomic>
#include <limits>

#include <malloc.h>
#include <unistd.h>

#include <QEvent>
#include <QTimer>

#include "ClipboardX11/ClipboardPane.h"
#include "ClipboardX11/ClipboardPaneModel.h"
#include "ClipboardX11/ClipboardPanel.h"
#include "QuorvelleCore/Foundation/ByteCount.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCoreUI/MenuChoice.h"
#include "QuorvelleUI/ScreenLockObserver.h"

namespace qv::clipboard {

ClipboardModule::ClipboardModule(Collaborators collaborators, QObject* parent)
    : Module(parent), m_c(std::move(collaborators)), m_paster(m_c.writer, m_c.keystroke)
{
    if (!m_c.now)
        m_c.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_c.releaseMemory) {
        // glibc keeps freed blocks in its arenas, and raises its mmap threshold past the size of a large block freed:
        // the texts dropped would stay resident, and the next ones land in the arenas too.
        // Off the main thread: giving back a hundred megabytes takes tens of milliseconds. One at a time; the next
        // release takes what was freed while one ran.
        m_c.releaseMemory = [] {
#if defined(__GLIBC__)
            static std::atomic<bool> trimming{false};
            if (trimming.exchange(true))
                return;
            ioThreadPool().start([] {
                malloc_trim(0);
                trimming = false;
            });
#endif
        };
    }
    m_preferences = m_c.settings.load(ClipboardSettings::key(), ClipboardSettings{}).validated();
    m_readerRetry = new QTimer(this);
    m_readerRetry->setSingleShot(true);
    connect(m_readerRetry, &QTimer::timeout, this, &ClipboardModule::retryReading);
    QPointer<ClipboardModule> self(this);
    m_settingsObserver = m_c.settings.observe(ClipboardSettings::key(), [self] {
        if (self)
            self->settingsDidChange();
    });
}

ClipboardModule::~ClipboardModule()
{
    stop();
}

QString ClipboardModule::oversizedReason(qint64 size, qint64 limit)
{
    const ByteUnits units{ByteUnits::kilobytes, ByteUnits::megabytes};
    return L::string(QStringLiteral("clipboard.panel.oversizedReason"))
        .arg(formatByteCount(size, units, L::locale()), formatByteCount(limit, units, L::locale()));
}

quint64 ClipboardModule::machinePhysicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    if (quint64(pages) > std::numeric_limits<quint64>::max() / quint64(pageSize))
        return std::numeric_limits<quint64>::max();
    return quint64(pages) * quint64(pageSize);
}

qint64 ClipboardModule::byteCap() const
{
    const qint64 budget = m_preferences.budget.effectiveBytes(m_c.physicalMemory);
    return budget < std::numeric_limits<qint64>::max() ? budget + 1 : budget;
}

CaptureRules ClipboardModule::rules() const
{
    return CaptureRules{m_preferences.excludedBundleIDs, m_preferences.ignoresRemoteItems};
}

// MARK: start and stop

Expected<void, SuiteError> ClipboardModule::start()
{
    if (m_isRunning)
        return {};
    m_isRunning = true;
    m_store.emplace(m_preferences.budget, m_preferences.retention, m_c.physicalMemory,
                    &ClipboardModule::oversizedReason);
    if (!startReading()) {
        qCWarning(lcClipboard).noquote() << QStringLiteral(
            "área de transferência ilegível: o histórico fica vazio até a próxima tentativa");
        m_readerRetry->start(m_c.readerRetryInterval);
    }
    updateScreenLockObserver();
    refreshPane();
    return {};
}

bool ClipboardModule::startReading()
{
    m_reader = m_c.reader ? m_c.reader(byteCap()) : std::nullopt;
    if (!m_reader || !m_reader->reading) {
        m_reader.reset();
        return false;
    }
    m_watcher = std::make_unique<PasteboardWatcher>(m_reader->reading, m_c.pollInterval, m_c.now);
    m_watcher->setRules(rules());
    m_watcher->setOversizedReason(&ClipboardModule::oversizedReason);
    if (m_c.ownerApplications)
        m_watcher->setOwnerApplications(m_c.ownerApplications);
    connect(m_watcher.get(), &PasteboardWatcher::captured, this, &ClipboardModule::onCaptured);
    connect(m_watcher.get(), &PasteboardWatcher::ticked, this, &ClipboardModule::onTick);
    connect(m_watcher.get(), &PasteboardWatcher::incoming, this, &ClipboardModule::onIncoming);
    m_watcher->start();
    return true;
}

void ClipboardModule::retryReading()
{
    if (!m_isRunning || m_reader)
        return;
    if (startReading())
        qCInfo(lcClipboard).noquote() << QStringLiteral("área de transferência legível: o histórico começa agora");
    else
        m_readerRetry->start(m_c.readerRetryInterval);
}

void ClipboardModule::stop()
{
    if (!m_isRunning)
        return;
    m_isRunning = false;
    m_readerRetry->stop();
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    // The reader's thread and display connection end with its last owner.
    m_reader.reset();
    if (m_store)
        m_store->clear();
    if (m_panel) {
        m_panel->dismiss();
        m_panel.reset();
    }
    // Once the panel let its list go too.
    releaseDropped();
    m_store.reset();
    m_releasedAtLastTrim = 0;
    m_screenLock.reset();
    refreshPane();
    Q_EMIT historyChanged();
}

// MARK: settings

bool ClipboardModule::persist(const ClipboardSettings& settings)
{
    if (const auto saved = m_c.settings.save(settings.validated(), ClipboardSettings::key()); !saved) {
        qCCritical(lcClipboard).noquote() << QStringLiteral("ajustes não gravados: %1").arg(saved.error());
        return false;
    }
    return true;
}

void ClipboardModule::settingsDidChange()
{
    const ClipboardSettings loaded = m_c.settings.load(ClipboardSettings::key(), ClipboardSettings{}).validated();
    if (loaded == m_preferences)
        return;
    ClipboardSettings samePosition = loaded;
    samePosition.panelOrigin = m_preferences.panelOrigin;
    const bool onlyPosition = samePosition == m_preferences;
    m_preferences = loaded;
    if (!onlyPosition) {
        apply();
        return;
    }
    if (m_paneModel)
        m_paneModel->setSettings(m_preferences);
    if (!m_preferences.panelOrigin && m_panel)
        m_panel->forgetRememberedPosition();
}

void ClipboardModule::apply()
{
    const QDateTime now = m_c.now();
    if (m_watcher)
        m_watcher->setRules(rules());
    if (m_reader && m_reader->setByteCap)
        m_reader->setByteCap(byteCap());
    if (m_store) {
        const qsizetype before = m_store->items().size();
        m_store->setBudget(m_preferences.budget, now);
        m_store->setRetention(m_preferences.retention, now);
        releaseDropped();
        if (m_store->items().size() != before)
            Q_EMIT historyChanged();
    }
    updateScreenLockObserver();
    if (m_paneModel) {
        m_paneModel->setSettings(m_preferences);
        m_paneModel->refresh();
    }
    if (m_panel)
        m_panel->setPastesOnChoose(m_preferences.chooseAction == ItemAction::pasteImmediately);
    reloadPanel();
}

void ClipboardModule::updateScreenLockObserver()
{
    if (!m_isRunning || !m_preferences.clearsOnScreenLock || !m_c.screenLock) {
        m_screenLock.reset();
        return;
    }
    if (m_screenLock)
        return;
    m_screenLock = m_c.screenLock();
    if (!m_screenLock)
        return;
    QPointer<ClipboardModule> self(this);
    connect(m_screenLock.get(), &ui::ScreenLockObserver::locked, this, [self] {
        if (!self)
            return;
        self->clearHistory();
        if (self->m_panel)
            self->m_panel->dismiss();
    });
}

// MARK: history

void ClipboardModule::onCaptured(const ClipboardItem& item)
{
    if (!m_store)
        return;
    m_store->insert(item, m_c.now());
    reloadPanel();
    releaseDropped();
    refreshPane();
    Q_EMIT historyChanged();
}

// The history and a large text being read would otherwise stand in memory together until the text is inserted.
void ClipboardModule::onIncoming(qint64 leastBytes, qint64 mostBytes)
{
    if (!m_store)
        return;
    const qsizetype before = m_store->items().size();
    m_store->makeRoom(leastBytes, mostBytes, m_c.now());
    if (m_store->items().size() == before)
        return;
    reloadPanel();
    releaseDropped();
    refreshPane();
    Q_EMIT historyChanged();
}

void ClipboardModule::onTick()
{
    if (!m_store)
        return;
    const qsizetype before = m_store->items().size();
    m_store->prune(m_c.now());
    if (m_store->items().size() == before)
        return;
    reloadPanel();
    releaseDropped();
    refreshPane();
    Q_EMIT historyChanged();
}

void ClipboardModule::clearHistory()
{
    if (m_store)
        m_store->clear();
    if (m_panel)
        m_panel->reload({});
    releaseDropped();
    refreshPane();
    Q_EMIT historyChanged();
}

void ClipboardModule::releaseDropped()
{
    if (!m_store || m_store->releasedBytes() - m_releasedAtLastTrim < releaseThresholdBytes)
        return;
    m_releasedAtLastTrim = m_store->releasedBytes();
    m_c.releaseMemory();
}

void ClipboardModule::reloadPanel()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    m_panel->reload(m_store ? m_store->items() : QList<ClipboardItem>{});
}

void ClipboardModule::refreshPane()
{
    if (m_paneModel)
        m_paneModel->refresh();
}

void ClipboardModule::togglePin(const QUuid& id)
{
    if (!m_store)
        return;
    for (const ClipboardItem& item : m_store->items()) {
        if (item.id() != id)
            continue;
        if (item.isPinned())
            m_store->unpin(id);
        else
            m_store->pin(id);
        reloadPanel();
        Q_EMIT historyChanged();
        return;
    }
}

void ClipboardModule::remove(const QUuid& id)
{
    if (m_store)
        m_store->remove(id);
    reloadPanel();
    releaseDropped();
    refreshPane();
    Q_EMIT historyChanged();
}

// MARK: hot key and panel

QList<HotkeyClaim> ClipboardModule::hotkeys() const
{
    return {HotkeyClaim(id(), QString::fromLatin1(openAction), m_preferences.hotkey,
                        QStringLiteral("clipboard.hotkey.open"))};
}

void ClipboardModule::hotkeyFired(const HotkeyClaim& claim)
{
    if (claim.ownerID == id() && claim.actionID == QLatin1String(openAction))
        togglePanel();
}

void ClipboardModule::setHotkey(const HotkeyBinding& binding, const QString& actionID)
{
    if (actionID != QLatin1String(openAction) || binding == m_preferences.hotkey)
        return;
    ClipboardSettings next = m_preferences;
    next.hotkey = binding;
    (void)persist(next);
}

void ClipboardModule::togglePanel()
{
    if (!m_isRunning)
        return;
    // The panel lives on the current desktop, so a visible one is always here: the hot key closes it.
    if (m_panel && m_panel->isVisible()) {
        m_panel->dismiss();
        return;
    }
    if (!m_panel)
        makePanel();
    if (!m_panel)
        return;
    // The panel takes the keyboard: a paste still waiting would type into it.
    if (m_c.keystroke)
        m_c.keystroke->callOffPending();
    if (m_store)
        m_store->prune(m_c.now());
    m_panel->reload(m_store ? m_store->items() : QList<ClipboardItem>{});
    releaseDropped();
    const bool remembers = m_preferences.panelOpening == PanelOpening::lastPosition;
    m_panel->setRemembersPosition(remembers);
    m_panel->setTargetAppName(m_c.frontmostApplicationName ? m_c.frontmostApplicationName() : std::nullopt);
    m_panel->setPastesOnChoose(m_preferences.chooseAction == ItemAction::pasteImmediately);
    m_panel->setDragImageFormat(m_preferences.dragImageFormat);
    m_panel->setHotkey(m_preferences.hotkey);
    const QPointF pointer = m_c.pointer ? m_c.pointer() : QPointF();
    m_panel->show(pointer, remembers ? m_preferences.panelOrigin : std::nullopt);
}

void ClipboardModule::makePanel()
{
    if (!m_c.panelFactory)
        return;
    m_panel = m_c.panelFactory();
    if (!m_panel)
        return;
    ClipboardPanel* panel = m_panel.get();
    panel->installEventFilter(this);
    // Connections with this module as context end with it, so no callback outlives the module.
    connect(panel, &ClipboardPanel::chosen, this, [this](const ClipboardItem& item, bool asPlainText) {
        perform(item, m_preferences.chooseAction, asPlainText);
    });
    connect(panel, &ClipboardPanel::chosenMany, this, &ClipboardModule::chooseMany);
    connect(panel, &ClipboardPanel::singleClicked, this,
            [this](const ClipboardItem& item) { perform(item, m_preferences.singleClickAction, false); });
    connect(panel, &ClipboardPanel::copyRequested, this, &ClipboardModule::copyOnly);
    connect(panel, &ClipboardPanel::revealFilesRequested, this, [reveal = m_c.revealFiles](const QList<QUrl>& urls) {
        if (reveal)
            reveal(urls);
    });
    connect(panel, &ClipboardPanel::togglePinRequested, this, &ClipboardModule::togglePin);
    connect(panel, &ClipboardPanel::removeRequested, this, &ClipboardModule::remove);
    connect(panel, &ClipboardPanel::moved, this, [this](QPointF topLeft) { rememberPanelOrigin(topLeft); });
    connect(panel, &ClipboardPanel::resetPositionRequested, this, [this] {
        if (!m_preferences.panelOrigin)
            return;
        ClipboardSettings next = m_preferences;
        next.panelOrigin.reset();
        (void)persist(next);
    });
    connect(panel, &ClipboardPanel::hotkeyPressed, this, &ClipboardModule::togglePanel);
    connect(panel, &ClipboardPanel::keyboardTaken, this, &ClipboardModule::panelTookKeyboard);
}

bool ClipboardModule::eventFilter(QObject* watched, QEvent* event)
{
    if (m_panel && watched == m_panel.get()) {
        if (event->type() == QEvent::Show)
            Q_EMIT panelShown(m_panel->geometry());
        else if (event->type() == QEvent::Hide)
            Q_EMIT panelHidden();
    }
    return Module::eventFilter(watched, event);
}

void ClipboardModule::rememberPanelOrigin(std::optional<QPointF> point)
{
    ClipboardSettings next = m_preferences;
    if (point) {
        if (m_preferences.panelOpening != PanelOpening::lastPosition)
            return;
        if (m_preferences.panelOrigin && m_preferences.panelOrigin->x() == point->x()
            && m_preferences.panelOrigin->y() == point->y())
            return;
        next.panelOrigin = *point;
    } else {
        if (!m_preferences.panelOrigin)
            return;
        next.panelOrigin.reset();
    }
    (void)persist(next);
}

// MARK: copying and pasting

void ClipboardModule::perform(const ClipboardItem& item, ItemAction action, bool explicitPlainText)
{
    const bool plain = explicitPlainText || (action == ItemAction::copyPlainText && item.kind() != ItemKind::image);
    const PasteMode mode = action == ItemAction::pasteImmediately ? PasteMode::pasteImmediately : PasteMode::copyOnly;
    const auto outcome = m_paster.perform(item, mode, plain);
    if (!outcome)
        return;
    if (m_watcher)
        m_watcher->ignoreNextChange(outcome->changeCount);
    Q_EMIT performed(*outcome, mode == PasteMode::pasteImmediately);
    if (action == ItemAction::pasteImmediately && !outcome->pasted)
        pasteDidNotHappen();
}

void ClipboardModule::chooseMany(const QList<ClipboardItem>& items, bool asPlainText)
{
    const auto merged = ClipboardItem::merged(items, m_c.now());
    if (!merged) {
        beep();
        return;
    }
    perform(*merged, m_preferences.chooseAction, asPlainText);
}

void ClipboardModule::copyOnly(const QList<ClipboardItem>& items)
{
    const auto merged = ClipboardItem::merged(items, m_c.now());
    if (!merged) {
        beep();
        return;
    }
    const auto outcome = m_paster.perform(*merged, PasteMode::copyOnly, false);
    if (!outcome)
        return;
    if (m_watcher)
        m_watcher->ignoreNextChange(outcome->changeCount);
    Q_EMIT performed(*outcome, false);
}

void ClipboardModule::pasteDidNotHappen()
{
    ++m_pasteFailureCount;
    beep();
    qCCritical(lcClipboard).noquote() << QString::fromUtf8(pasteNotSentMessage);
}

void ClipboardModule::beep()
{
    if (m_c.beep)
        m_c.beep();
    Q_EMIT beeped();
}

// MARK: status menu and pane

QList<QAction*> ClipboardModule::menuItems(QObject* parent)
{
    QPointer<ClipboardModule> self(this);
    const auto options = [](const QList<ItemAction>& actions) {
        QList<std::pair<ItemAction, QString>> list;
        for (const ItemAction action : actions)
            list.append({action, L::string(QStringLiteral("clipboard.itemAction.") + rawString(action))});
        return list;
    };
    const auto allActions = [] {
        QList<ItemAction> all;
        for (const ItemAction action : allCases<ItemAction>())
            all.append(action);
        return all;
    }();
    QAction* choose = choiceMenuItem<ItemAction>(
        L::string(QStringLiteral("clipboard.prefs.doubleClick")), m_preferences.chooseAction, options(allActions),
        [self](const ItemAction& chosen) {
            if (!self)
                return;
            ClipboardSettings next = self->m_preferences;
            next.chooseAction = chosen;
            (void)self->persist(next);
        },
        parent);
    choose->setObjectName(QStringLiteral("clipboard.prefs.doubleClick"));
    QAction* single = choiceMenuItem<ItemAction>(
        L::string(QStringLiteral("clipboard.prefs.singleClick")), m_preferences.singleClickAction,
        options(ClipboardSettings::singleClickChoices()),
        [self](const ItemAction& chosen) {
            if (!self)
                return;
            ClipboardSettings next = self->m_preferences;
            next.singleClickAction = chosen;
            (void)self->persist(next);
        },
        parent);
    single->setObjectName(QStringLiteral("clipboard.prefs.singleClick"));
    return {choose, single};
}

ClipboardPaneModel* ClipboardModule::paneModelIfNeeded()
{
    if (!m_paneModel) {
        m_paneModel = new ClipboardPaneModel(this, this);
        m_paneModel->refresh();
    }
    return m_paneModel;
}

QWidget* ClipboardModule::makePreferencesPane(const ModulePaneContext& context, QWidget* parent)
{
    return new ClipboardPane(paneModelIfNeeded(), context, parent);
}

}  // namespace qv::clipboard

#include "moc_ClipboardModule.cpp"
