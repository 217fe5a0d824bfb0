#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include "Clipboard/PasteboardReading.h"
#include "ClipboardX11/OwnerChangeReader.h"
#include "PlatformX11/X11SelectionReader.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::clipboard {

/// The X11 clipboard as the watcher reads it: where the server has XFixes, the change counter is the owner reader's
/// count of CLIPBOARD's owner changes, each announced as it is counted (without it the watcher's timer reads the
/// counter the selection reader keeps by asking for the owner), and a snapshot asks the owner for its targets and
/// then only for what the classification needs.
/// PRIMARY is never read. Lives on the main thread; the reading runs on the selection reader's thread.
class SystemPasteboardReader final : public QObject, public PasteboardReading {
    Q_OBJECT
public:
    struct Source {
        /// The application of the selection owner's process: none when it cannot be named.
        std::optional<QString> bundleID;
        std::optional<QString> name;
        /// The application identities of the owner's process, and the application in front, which the capture
        /// rules check.
        QStringList ownerBundleIDs;
        std::optional<QString> frontmostBundleID;
    };
    /// What names the owner's process (none where the server did not name it); called on the main thread as a read
    /// is handed over.
    using SourceLookup = std::function<Source(std::optional<qint64> ownerPid)>;

    static constexpr auto threadName = "app.quorvelle.clipboard.reader";

    struct Options {
        QByteArray displayName;
        std::chrono::milliseconds inactivityTimeout = platform::X11SelectionReader::defaultInactivityTimeout;
        std::chrono::milliseconds overallTimeout = platform::X11SelectionReader::defaultOverallTimeout;
        /// Larger representations are refused: the settings' largest budget + 1 until the owner sets its own.
        qint64 byteCap;
        std::chrono::milliseconds setupTimeout = platform::X11SelectionReader::defaultSetupTimeout;
    };
    static Options defaultOptions();

    [[nodiscard]] static Expected<std::shared_ptr<SystemPasteboardReader>, QString>
    start(SourceLookup source, Options options = defaultOptions());
    ~SystemPasteboardReader() override;

    qint64 changeCount() const override;
    /// Blocks until the read ends; never on the main thread, which serves the agent's own selection.
    PasteboardSnapshot snapshot() override;
    void readSnapshot(std::function<void(PasteboardSnapshot)> done) override;
    /// Once changes are announced, each new owner is asked the moment its change is counted, several at once (an
    /// owner may give the selection up within milliseconds): a plain text by the owner reader, anything more by a
    /// whole read on the selection reader's thread while the owner still holds the selection. The reads wait here,
    /// in the order of their changes, to be handed over; without one of a later change, as `readSnapshot`.
    void readChangeAfter(qint64 changeCount, std::function<void(PasteboardSnapshot)> done) override;
    bool announceChanges(std::function<void()> changed) override;
    /// From the reads made ahead and the watcher's own alike.
    void announceIncoming(std::function<void(const IncomingText&)> incoming) override;
    /// Reads made ahead and not yet handed over, at most this many, holding at most the byte cap and one piece
    /// with the read under way: each read ahead takes no more than the room the others left.
    static constexpr int maxReadsAhead = 64;
    /// The bytes the reads made ahead hold until handed over.
    qint64 readAheadBytes() const;
    /// The last change read ahead or passed over.
    qint64 readAheadThrough() const;
    /// Reads made ahead and kept, since the start.
    qint64 readsKeptAhead() const;

    void setByteCap(qint64 bytes);
    qint64 byteCap() const;
    void setTimeouts(std::chrono::milliseconds inactivity, std::chrono::milliseconds overall);
    /// Bytes the owners sent since the start, also those refused past the cap.
    qint64 receivedBytes() const;

    /// What the owner reader already learnt of the owner of a change: its targets, and its process where the
    /// server named it.
    struct KnownOwner {
        QByteArrayList targets;
        std::optional<qint64> pid;
    };
    /// One read through a session: targets (those `known` instead, which are not asked again), the password hint,
    /// then files, else text, rich text and image; `overtaken` when the owner changed before a conversion it needed
    /// was answered. Content of the process `notFrom` is not read past its targets. `incoming` hears, on the
    /// reader's thread, of a text whose size is known and which the item will be, as it arrives. Nothing is kept
    /// past `byteCap`.
    using Incoming = std::function<void(IncomingText)>;
    static PasteboardSnapshot read(platform::X11SelectionReader::Session& session, qint64 byteCap,
                                   std::optional<qint64> notFrom = std::nullopt, const Incoming& incoming = {},
                                   const std::optional<KnownOwner>& known = std::nullopt);

private:
    class ChangeRelay;
    struct ReadAhead;
    SystemPasteboardReader(SourceLookup source, std::unique_ptr<platform::X11SelectionReader> reader,
                           std::unique_ptr<OwnerChangeReader> owners, std::shared_ptr<std::atomic<qint64>> ownersCount,
                           ChangeRelay* relay, std::shared_ptr<ReadAhead> ahead);
    Source sourceOnMainThread(std::optional<qint64> ownerPid);
    // Main thread.
    void nameSource(PasteboardSnapshot& snapshot) const;
    static void applySource(PasteboardSnapshot& snapshot, const Source& source);
    // The whole read of change `changeCount`, which the owner reader could not make; `counted` is the count now.
    static void readAhead(platform::X11SelectionReader::Session& session, qint64 changeCount, qint64 counted,
                          const std::optional<KnownOwner>& known, ReadAhead& ahead, ChangeRelay& relay);
    void handOver();
    void deliver(PasteboardSnapshot snapshot, std::function<void(PasteboardSnapshot)> done);

    SourceLookup m_source;
    ChangeRelay* m_relay;
    std::shared_ptr<ReadAhead> m_ahead;
    // The watcher's read that waits for a read ahead under way.
    std::optional<qint64> m_waitingAfter;
    std::function<void(PasteboardSnapshot)> m_waiting;
    // The owner reader's count of changes, where the server announces them.
    std::shared_ptr<std::atomic<qint64>> m_ownersCount;
    std::unique_ptr<platform::X11SelectionReader> m_reader;
    std::unique_ptr<OwnerChangeReader> m_owners;
};

}  // namespace qv::clipboard
