#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QObject>

#include "Clipboard/ClipboardItem.h"
#include "Clipboard/ClipboardStore.h"
#include "Clipboard/PasteboardReading.h"
#include "Clipboard/PasteboardSnapshot.h"

class QTimer;

namespace qv::clipboard {

/// Turns changes of the clipboard into history items: looks at the reader's change counter whenever the reader
/// announces a change, and at every tick of its timer (the only trigger where the clipboard announces nothing),
/// reads a snapshot only when the counter moved, applies the capture rules and reports each item in the order the
/// changes were seen. One read is out at a time: changes during it are looked at when it ends, and taken in order
/// from a reader that read them ahead; those whose owner was gone before any read are counted as missed. Snapshots of 64 KiB or more are turned into items on the
/// I/O pool. Main thread only.
class PasteboardWatcher final : public QObject {
    Q_OBJECT
public:
    static constexpr auto defaultInterval = std::chrono::milliseconds(500);
    static constexpr qint64 heavyThreshold = 65536;
    /// Marks content a password manager hands over: never captured.
    static constexpr QStringView concealedType = u"org.nspasteboard.ConcealedType";
    /// Marks content from another device; no Linux clipboard carries it.
    static constexpr QStringView remoteType = u"com.apple.is-remote-clipboard";
    /// The target a KDE password manager adds, whose content "secret" conceals the selection.
    static constexpr QStringView passwordHintType = u"x-kde-passwordManagerHint";

    /// The application identities of a process's windows.
    using OwnerApplications = std::function<QStringList(qint64 pid)>;

    PasteboardWatcher(std::shared_ptr<PasteboardReading> reader, std::chrono::milliseconds interval,
                      std::function<QDateTime()> now, QObject* parent = nullptr);
    ~PasteboardWatcher() override;

    /// Watching starts from the reader's current count: what is on the clipboard now is never captured.
    void start();
    /// Ends watching; snapshots and builds under way still finish but deliver nothing.
    void stop();
    bool isRunning() const;
    /// One poll, as the timer makes it: a tick, then a look.
    void poll();
    /// Whether the reader announces its changes (known once started).
    bool isAnnounced() const { return m_announced; }
    /// Changes never read since the start: a newer one came before their read could begin or end.
    qint64 missedChanges() const { return m_missed; }
    /// The change the agent's own write produced: not captured.
    void ignoreNextChange(qint64 changeCount) { m_ignoredChangeCount = changeCount; }

    const CaptureRules& rules() const { return m_rules; }
    void setRules(const CaptureRules& rules) { m_rules = rules; }
    /// The text of a placeholder for content refused by size.
    void setOversizedReason(ClipboardStore::OversizedReason reason);
    /// How the selection owner's process maps to applications, where the reader does not say.
    void setOwnerApplications(OwnerApplications lookup) { m_ownerApplications = std::move(lookup); }
    int pendingBuildCount() const { return int(m_builds.size()); }

    /// The capture rules: none for concealed content, for remote content the rules ignore, for a copy made in or
    /// owned by an excluded application, and for content without a payload. Pure; any thread.
    static std::optional<ClipboardItem>
    item(const PasteboardSnapshot& snapshot, const CaptureRules& rules, const QDateTime& now,
         const ClipboardStore::OversizedReason& reason = ClipboardStore::defaultOversizedReason);
    static bool isHeavy(const PasteboardSnapshot& snapshot);
    static std::optional<ClipboardPayload> payload(const PasteboardSnapshot& snapshot);
    static bool isConcealed(const PasteboardSnapshot& snapshot);

Q_SIGNALS:
    /// At every poll, whether the clipboard changed or not.
    void ticked();
    void captured(const qv::clipboard::ClipboardItem& item);
    /// A text the rules will capture is being read: its item will count between these bytes, if it arrives whole.
    void incoming(qint64 leastBytes, qint64 mostBytes);

private:
    struct Build;
    void look();
    void onIncoming(const IncomingText& incoming);
    void finishRead(PasteboardSnapshot snapshot);
    void account(qint64 changeCount);
    void build(PasteboardSnapshot snapshot);
    void deliverFinishedBuilds();

    std::shared_ptr<PasteboardReading> m_reader;
    std::chrono::milliseconds m_interval;
    std::function<QDateTime()> m_now;
    QTimer* m_timer = nullptr;
    std::optional<qint64> m_lastChangeCount;
    std::optional<qint64> m_ignoredChangeCount;
    // The last change read before the read under way, and the count when it was asked for.
    qint64 m_readAfter = 0;
    qint64 m_lookedCount = 0;
    // The count of the last change read or skipped, from which missed ones are counted.
    qint64 m_accountedCount = 0;
    qint64 m_missed = 0;
    bool m_reading = false;
    bool m_announced = false;
    quint64 m_generation = 0;
    CaptureRules m_rules;
    ClipboardStore::OversizedReason m_oversizedReason = ClipboardStore::defaultOversizedReason;
    OwnerApplications m_ownerApplications;
    // Builds on the pool in the order their snapshots arrived; each delivers only after those before it.
    std::deque<std::shared_ptr<Build>> m_builds;
};

}  // namespace qv::clipboard
