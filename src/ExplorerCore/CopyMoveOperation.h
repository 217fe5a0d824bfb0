#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include <QHash>
#include <QStringList>

#include "ExplorerCore/ClipboardState.h"
#include "ExplorerCore/ConflictPolicy.h"
#include "ExplorerCore/FileOperation.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

class CopyObserver;
class FileSystemService;

/// Copies (`copy`) or moves (`cut`) items into one folder, one after another. Before anything is written the
/// bytes that will really be written (a move within one volume writes none) are checked once against the free
/// space, a phone's own figure included. Per item: the source must still be there, the folder must not lie inside
/// it, an item pasted onto itself is recognised by path and by identity; name conflicts follow the policy. Copies
/// are verified; a move across volumes is copy, verify, remove. A failure removes only what this run made.
/// Into a phone folder, the run ends by waiting until the phone has every item, and the sources of a move are
/// removed only then.
/// Progress counts files and bytes: a folder that is written counts the files and bytes below it (counted beside
/// the copy; until that count is in, as one item of no size) and is told as they are written, at most once per
/// `progressInterval`; anything else, a folder moved within its volume too, counts as one item of its own size.
class CopyMoveOperation final : public FileOperation {
public:
    using Duration = std::chrono::nanoseconds;
    /// The free bytes of the phone storage holding a path; none when the phone gave no figure.
    using PhoneFreeSpace = std::function<std::optional<quint64>(const QString& path)>;
    /// Waits the pause between two polls of the phone; returns early when the token is raised.
    using Sleeper = std::function<void(Duration pause, std::stop_token stop)>;
    /// Starts the count of what the folders hold beside the copy; a thread of its own when none is given. The work
    /// may outlive the run by the moment it takes to see its stop.
    using Launch = std::function<void(std::function<void()> work)>;

    CopyMoveOperation(QStringList sources, QString destination, ClipboardMode mode,
                      std::shared_ptr<const FileSystemService> fs, ConflictPolicy conflictPolicy,
                      Duration deviceDeliveryPoll, PhoneFreeSpace phoneFreeSpace = {}, Sleeper sleeper = {},
                      SteadyNow now = {}, Launch countBeside = {});

    /// The least time between two reports told while an item is written.
    static constexpr std::chrono::milliseconds progressInterval{100};

    /// "explorer.operation.copy" or "explorer.operation.move".
    QString title() const override;
    OperationReport run(const ProgressCallback& progress, std::stop_token stop) override;

    /// Links resolved in the parent folder only, the last name kept; the lexical form when it cannot be resolved.
    static QString canonical(const QString& path);
    /// Whether `path`, every link resolved, is `ancestor` (canonical) or lies below it.
    static bool isWithin(const QString& path, const QString& ancestor);
    /// The name an incoming item is written under inside a phone folder until it replaces the existing one:
    /// "~quorvelle-", a random part and the name, cut by whole characters to fit 255 bytes.
    static QString stagingName(const QString& name, const QString& random);
    /// The sleeper used when none is given: a wait on a condition variable that the stop token wakes.
    static void sleepUnlessStopped(Duration pause, std::stop_token stop);

private:
    struct Step {
        ItemOutcome outcome;
        bool stop = false;
    };
    enum class Phase { move, copy, removal };

    // A source's size, or why it cannot be read; looked up once a run.
    struct Lookup {
        qint64 size = 0;
        std::optional<OperationError> error;
        bool isFolder = false;
    };
    Lookup lookUp(const QString& path, std::stop_token stop) const;
    /// Per source, whether the run writes it anew: every copy, and a move that leaves its volume.
    QList<bool> writesAnew(std::stop_token stop) const;
    std::optional<qint64> availableSpace(std::stop_token stop) const;
    Step transfer(const QString& source, const QString& name, const Lookup& lookup, std::stop_token stop) const;
    Step overwrite(const QString& source, const QString& target, std::stop_token stop) const;
    Step overwriteInPhone(const QString& source, const QString& target, std::stop_token stop) const;
    Step perform(const QString& source, const QString& target, bool overwrote, std::stop_token stop) const;
    Step fail(const QString& source, const QString& target, OperationError error, Phase phase, bool copied,
              bool overwrote) const;
    QString numberedTarget(const QString& name, std::stop_token stop) const;
    /// `nothingThere`: the target was just found missing, so only the paths can tell.
    bool isSameItem(const QString& target, const QString& source, const QString& sourceCanonical, bool nothingThere,
                    std::stop_token stop) const;
    /// `resolved` of a folder, remembered for the run: the sources of one selection share their folder, and
    /// the destination is one.
    std::optional<QString> resolvedInRun(const QString& folder) const;
    /// `canonical` through the run's memory.
    QString canonicalInRun(const QString& path) const;
    /// `isWithin(m_destination, ancestor)` for the canonical form of `ancestor`, the destination resolved once.
    bool isDestinationWithin(const QString& ancestorCanonical) const;
    bool contains(const QString& container, const QString& item, std::stop_token stop) const;
    bool isSameVolume(const QString& path, std::stop_token stop) const;
    bool sourceSurvived(const QString& path) const;
    QList<ItemOutcome> awaitDeviceDelivery(QList<ItemOutcome> outcomes, const ProgressCallback& progress,
                                           std::stop_token stop) const;

    QStringList m_sources;
    mutable QHash<QString, std::optional<QString>> m_resolvedFolders;
    mutable std::optional<QString> m_destinationResolved;
    QString m_destination;
    ClipboardMode m_mode;
    std::shared_ptr<const FileSystemService> m_fs;
    ConflictPolicy m_conflictPolicy;
    Duration m_deviceDeliveryPoll;
    PhoneFreeSpace m_phoneFreeSpace;
    Sleeper m_sleeper;
    SteadyNow m_now;
    Launch m_countBeside;
    bool m_intoPhone = false;
    // Told of the item being copied while `run` copies it; none when nobody listens.
    mutable CopyObserver* m_observer = nullptr;
};

}  // namespace qv::explorer
