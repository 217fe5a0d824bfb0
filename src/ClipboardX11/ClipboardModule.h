#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include "Clipboard/ClipboardSettings.h"
#include "Clipboard/ClipboardStore.h"
#include "Clipboard/PasteboardWatcher.h"
#include "Clipboard/Paster.h"
#include "QuorvelleCore/Foundation/Subscription.h"
#include "QuorvelleCore/Modules/Module.h"

namespace qv {
class SettingsStore;
}

namespace qv::ui {
class ScreenLockObserver;
}

class QTimer;

namespace qv::clipboard {

class ClipboardPanel;
class ClipboardPaneModel;

/// The clipboard history as a module of the agent. While it runs it records copies into an in-memory store, opens
/// and closes the panel on its hot key, turns every choice into a copy or a paste, and empties the history on
/// screen lock when the user asked for it. It follows its settings record whether running or not. Every callback
/// it hands out holds it weakly. Main thread only.
class ClipboardModule final : public Module {
    Q_OBJECT
public:
    /// A running reader of the system clipboard and the way to change the largest representation it takes.
    struct Reader {
        std::shared_ptr<PasteboardReading> reading;
        std::function<void(qint64 bytes)> setByteCap;
    };
    /// Starts a reader with that byte cap; none when the clipboard cannot be read (the history then stays empty).
    using ReaderFactory = std::function<std::optional<Reader>(qint64 byteCap)>;
    using PanelFactory = std::function<std::unique_ptr<ClipboardPanel>()>;
    using ScreenLockFactory = std::function<std::unique_ptr<ui::ScreenLockObserver>()>;

    struct Collaborators {
        SettingsStore& settings;
        /// Bytes; the store's budget is a share of it.
        quint64 physicalMemory = 0;
        ReaderFactory reader;
        std::shared_ptr<PasteboardWriting> writer;
        std::shared_ptr<KeystrokeSynthesizing> keystroke;
        std::function<QDateTime()> now;
        PanelFactory panelFactory;
        /// The name of the application in front, read as the panel opens.
        std::function<std::optional<QString>()> frontmostApplicationName;
        /// The pointer, bottom-up.
        std::function<QPointF()> pointer;
        std::function<void()> beep;
        ScreenLockFactory screenLock;
        std::function<void(const QList<QUrl>& urls)> revealFiles;
        /// The application identities of the selection owner's process, where the reader does not name them.
        PasteboardWatcher::OwnerApplications ownerApplications;
        std::chrono::milliseconds pollInterval = PasteboardWatcher::defaultInterval;
        /// While the module runs without a reader (the X server too busy to answer its start, at login say), it
        /// tries again this often.
        std::chrono::milliseconds readerRetryInterval = std::chrono::seconds(10);
        /// Gives the memory the allocator kept of dropped items back to the system; none: the C library's trim.
        std::function<void()> releaseMemory;
    };
    /// Dropped payload bytes, summed, after which the allocator is asked to give memory back.
    static constexpr qint64 releaseThresholdBytes = qint64(1) << 20;

    static constexpr auto openAction = "open";
    /// Logged, as is, when the paste shortcut could not be sent.
    static constexpr auto pasteNotSentMessage =
        "⌘V sintético não enviado: Acessibilidade não concedida. O item foi copiado; colar manualmente.";

    explicit ClipboardModule(Collaborators collaborators, QObject* parent = nullptr);
    ~ClipboardModule() override;

    QString id() const override { return QStringLiteral("clipboard"); }
    QString symbolName() const override { return QStringLiteral("doc.on.clipboard"); }
    ModuleKind kind() const override { return ModuleKind::builtIn; }
    bool isRunning() const override { return m_isRunning; }
    /// Never fails; without a reader the history just stays empty.
    Expected<void, SuiteError> start() override;
    void stop() override;
    QList<HotkeyClaim> hotkeys() const override;
    void hotkeyFired(const HotkeyClaim& claim) override;
    void setHotkey(const HotkeyBinding& binding, const QString& actionID) override;
    QList<QAction*> menuItems(QObject* parent) override;
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

    /// Made at the first request and kept for the module's life.
    ClipboardPaneModel* paneModelIfNeeded();
    SettingsStore& settings() const { return m_c.settings; }
    quint64 physicalMemory() const { return m_c.physicalMemory; }
    const ClipboardSettings& preferences() const { return m_preferences; }
    /// The history while running.
    const ClipboardStore* store() const { return m_store ? &*m_store : nullptr; }
    /// The panel once made, until the module stops.
    ClipboardPanel* panel() const { return m_panel.get(); }
    ui::ScreenLockObserver* screenLockObserver() const { return m_screenLock.get(); }
    int pasteFailureCount() const { return m_pasteFailureCount; }
    /// Empties the history, pinned items too, and the panel's list.
    void clearHistory();
    /// Saves the record brought into bounds; the module takes it back through its observer.
    [[nodiscard]] bool persist(const ClipboardSettings& settings);

    /// Physical pages × page size; 0 when the system does not say.
    static quint64 machinePhysicalMemory();
    /// The placeholder text of content refused by size, from the localized table.
    static QString oversizedReason(qint64 size, qint64 limit);

Q_SIGNALS:
    /// The history's items changed (an insert, a removal, a pin, pruning or clearing).
    void historyChanged();
    void panelShown(QRect geometry);
    /// The shown panel took the keyboard (it may show a moment before it can).
    void panelTookKeyboard();
    void panelHidden();
    /// A choice or copy reached the clipboard; `pasted` says whether the shortcut was accepted.
    void performed(const qv::clipboard::PasteOutcome& outcome, bool wantedPaste);
    void beeped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settingsDidChange();
    void apply();
    void updateScreenLockObserver();
    /// Starts the reader and the watcher over it; false when the clipboard cannot be read.
    bool startReading();
    void retryReading();
    void reloadPanel();
    void refreshPane();
    void togglePanel();
    void makePanel();
    void onCaptured(const ClipboardItem& item);
    void onIncoming(qint64 leastBytes, qint64 mostBytes);
    void onTick();
    void perform(const ClipboardItem& item, ItemAction action, bool explicitPlainText);
    void copyOnly(const QList<ClipboardItem>& items);
    void chooseMany(const QList<ClipboardItem>& items, bool asPlainText);
    void togglePin(const QUuid& id);
    void remove(const QUuid& id);
    void rememberPanelOrigin(std::optional<QPointF> point);
    void pasteDidNotHappen();
    void beep();
    CaptureRules rules() const;
    qint64 byteCap() const;
    /// After a store operation: once the items dropped since the last release add up to the threshold, the
    /// allocator gives their memory back.
    void releaseDropped();

    Collaborators m_c;
    Paster m_paster;
    ClipboardSettings m_preferences;
    std::optional<ClipboardStore> m_store;
    std::optional<Reader> m_reader;
    std::unique_ptr<PasteboardWatcher> m_watcher;
    QTimer* m_readerRetry = nullptr;
    std::unique_ptr<ClipboardPanel> m_panel;
    std::unique_ptr<ui::ScreenLockObserver> m_screenLock;
    Subscription m_settingsObserver;
    QPointer<ClipboardPaneModel> m_paneModel;
    bool m_isRunning = false;
    int m_pasteFailureCount = 0;
    // The store's released bytes as of the last release.
    qint64 m_releasedAtLastTrim = 0;
};

}  // namespace qv::clipboard
