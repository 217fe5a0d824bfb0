#include "ExplorerCore/CopyMoveOperation.h"

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

#include <QUuid>

#include "ExplorerCore/CopyMoveProgress.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/PhoneLocation.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::explorer {

namespace {

constexpr QStringView kStagingPrefix = u"~quorvelle-";

QString copyMoveOperationLastComponent(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    if (normalized == u"/")
        return normalized;
    return normalized.sliced(normalized.lastIndexOf(u'/') + 1);
}

// Every link resolved; none when the path cannot be resolved (in-memory paths, a missing item).
std::optional<QString> resolved(const QString& path)
{
    char* real = ::realpath(FileNameCodec::encode(path).constData(), nullptr);
    if (!real)
        return std::nullopt;
    const QString text = FileNameCodec::decode(QByteArrayView(real));
    std::free(real);
    return text;
}

ItemOutcome failed(const QString& source, OperationError error)
{
    return ItemOutcome{source, std::nullopt, error};
}

QString newRandom()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 saturatedSum(qint64 a, qint64 b)
{
    return std::min(a, std::numeric_limits<qint64>::max() - b) + b;
}

}  // namespace

CopyMoveOperation::CopyMoveOperation(QStringList sources, QString destination, ClipboardMode mode,
                                     std::shared_ptr<const FileSystemService> fs, ConflictPolicy conflictPolicy,
                                     Duration deviceDeliveryPoll, PhoneFreeSpace phoneFreeSpace, Sleeper sleeper,
                                     SteadyNow now, Launch countBeside)
    : m_sources(std::move(sources)), m_destination(std::move(destination)), m_mode(mode), m_fs(std::move(fs)),
      m_conflictPolicy(std::move(conflictPolicy)), m_deviceDeliveryPoll(deviceDeliveryPoll),
      m_phoneFreeSpace(std::move(phoneFreeSpace)),
      m_sleeper(sleeper ? std::move(sleeper) : Sleeper(&CopyMoveOperation::sleepUnlessStopped)),
      m_now(now ? std::move(now) : systemSteadyNow()),
      m_countBeside(countBeside ? std::move(countBeside)
                                : Launch([](std::function<void()> work) { std::thread(std::move(work)).detach(); })),
      m_intoPhone(PhoneLocation::isInsidePhone(m_destination))
{
}

QString CopyMoveOperation::title() const
{
    return m_mode == ClipboardMode::copy ? QStringLiteral("explorer.operation.copy")
                                         : QStringLiteral("explorer.operation.move");
}

OperationReport CopyMoveOperation::run(const ProgressCallback& progress, std::stop_token stop)
{
    const qsizetype n = m_sources.size();
    m_resolvedFolders.clear();
    m_destinationResolved.reset();
    // Each source is looked up once for its size, not again for the space check and its progress.
    QList<Lookup> lookups;
    lookups.reserve(n);
    for (const QString& source : std::as_const(m_sources))
        lookups.append(lookUp(source, stop));

    QList<ItemOutcome> outcomes;
    outcomes.reserve(n);
    const QList<bool> anew = writesAnew(stop);
    qint64 needed = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (anew[i])
            needed = saturatedSum(needed, lookups[i].size);
    if (needed > 0) {
        if (const auto available = availableSpace(stop); available && *available < needed) {
            for (const QString& source : std::as_const(m_sources))
                outcomes.append(failed(source, OperationError::outOfSpace));
            return OperationReport{outcomes};
        }
    }

    // Nobody listening: nothing is counted and no copy is watched.
    std::optional<copyprogress::CopyProgress> told;
    if (progress) {
        QList<copyprogress::Share> shares;
        QStringList folders;
        for (qsizetype i = 0; i < n; ++i) {
            shares.append({1, lookups[i].size});
            // A folder moved by a rename is one step whatever it holds: it is not walked.
            folders.append(anew[i] && lookups[i].isFolder ? m_sources[i] : QString());
        }
        std::shared_ptr<copyprogress::FolderCensus> census;
        if (std::any_of(folders.cbegin(), folders.cend(), [](const QString& folder) { return !folder.isEmpty(); }))
            census = copyprogress::FolderCensus::start(m_fs, folders, shares, m_countBeside);
        told.emplace(progress, m_now, progressInterval, std::move(shares), std::move(census), m_intoPhone);
    }
    m_observer = told ? &*told : nullptr;

    bool stopped = false;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& source = m_sources[i];
        if (stopped || stop.stop_requested()) {
            outcomes.append(failed(source, OperationError::cancelled));
            continue;
        }
        const QString name = copyMoveOperationLastComponent(source);
        if (told)
            told->begin(i, name);
        Step step = transfer(source, name, lookups[i], stop);
        if (told)
            told->end(step.outcome.succeeded());
        stopped = step.stop;
        outcomes.append(std::move(step.outcome));
    }
    m_observer = nullptr;
    if (m_intoPhone)
        outcomes = awaitDeviceDelivery(std::move(outcomes), progress, stop);
    return OperationReport{outcomes};
}

// ---------------------------------------------------------------------------------------------------------------
// Sizes and space

CopyMoveOperation::Lookup CopyMoveOperation::lookUp(const QString& path, std::stop_token stop) const
{
    const auto size = m_fs->itemSize(path, stop);
    if (!size)
        return Lookup{0, mapped(size.error())};
    if (!*size)
        return Lookup{0, std::nullopt, true};
    // A size from outside is bounded before it is summed: a negative figure counts nothing.
    return Lookup{std::clamp<qint64>(**size, 0, std::numeric_limits<qint64>::max() / 1024), std::nullopt};
}

QList<bool> CopyMoveOperation::writesAnew(std::stop_token stop) const
{
    QList<bool> anew(m_sources.size(), true);
    if (m_mode != ClipboardMode::cut)
        return anew;
    const std::optional<QString> destination = m_fs->volumeIdentifier(m_destination, stop);
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        const auto own = m_fs->volumeIdentifier(m_sources[i], stop);
        anew[i] = !(own && destination == own);
    }
    return anew;
}

std::optional<qint64> CopyMoveOperation::availableSpace(std::stop_token stop) const
{
    const std::optional<qint64> local = m_fs->freeSpace(m_destination, stop);
    if (!m_intoPhone || !m_phoneFreeSpace)
        return local;
    const std::optional<quint64> phone = m_phoneFreeSpace(m_destination);
    if (!phone)
        return local;
    const qint64 clamped = qint64(std::min<quint64>(*phone, quint64(std::numeric_limits<qint64>::max())));
    return local ? std::min(clamped, *local) : clamped;
}

// ---------------------------------------------------------------------------------------------------------------
// One item

// A source that went away after the run looked it up fails in the copy or move itself, as it would here.
CopyMoveOperation::Step CopyMoveOperation::transfer(const QString& source, const QString& name, const Lookup& lookup,
                                                    std::stop_token stop) const
{
    if (lookup.error)
        return Step{failed(source, *lookup.error), *lookup.error == OperationError::cancelled};
    const QString sourceCanonical = canonicalInRun(source);
    if (isDestinationWithin(sourceCanonical))
        return Step{failed(source, OperationError::invalidDestination)};
    const QString target = FilePath::child(m_destination, name);
    // Looked up once for both questions: where nothing is, no other name of the source can be either.
    const auto there = m_fs->itemSize(target, stop);
    const bool nothingThere = !there && std::holds_alternative<FileSystemError>(there.error())
                              && std::get<FileSystemError>(there.error()) == FileSystemError::notFound;
    if (isSameItem(target, source, sourceCanonical, nothingThere, stop)) {
        if (m_mode == ClipboardMode::cut)
            return Step{ItemOutcome{source, source, std::nullopt}};
        return perform(source, numberedTarget(name, stop), false, stop);
    }
    if (!there)
        return perform(source, target, false, stop);
    // Asked again here: an answer of overwrite would put the item at the target into the trash for nothing.
    if (const auto there = m_fs->itemSize(source, stop); !there) {
        const OperationError error = mapped(there.error());
        return Step{failed(source, error), error == OperationError::cancelled};
    }

    const auto act = [&](ConflictChoice choice) -> Step {
        switch (choice) {
        case ConflictChoice::rename:
            return perform(source, numberedTarget(name, stop), false, stop);
        case ConflictChoice::skip:
            return Step{ItemOutcome{source, std::nullopt, OperationError::destinationExists, false, true}};
        case ConflictChoice::overwrite:
            return overwrite(source, target, stop);
        case ConflictChoice::cancelAll:
            break;
        }
        return Step{failed(source, OperationError::cancelled), true};
    };
    return std::visit(
        [&](const auto& policy) -> Step {
            using P = std::decay_t<decltype(policy)>;
            if constexpr (std::is_same_v<P, conflict::Ask>)
                return act(policy.answer ? policy.answer(target, stop) : ConflictChoice::cancelAll);
            else if constexpr (std::is_same_v<P, conflict::Rename>)
                return act(ConflictChoice::rename);
            else if constexpr (std::is_same_v<P, conflict::Skip>)
                return act(ConflictChoice::skip);
            else
                return act(ConflictChoice::overwrite);
        },
        m_conflictPolicy);
}

CopyMoveOperation::Step CopyMoveOperation::overwrite(const QString& source, const QString& target,
                                                     std::stop_token stop) const
{
    if (contains(target, source, stop))
        return Step{failed(source, OperationError::invalidDestination)};
    if (m_intoPhone)
        return overwriteInPhone(source, target, stop);
    if (const auto trashed = m_fs->trashItem(target, stop); !trashed)
        return Step{failed(source, mapped(trashed.error()))};
    return perform(source, target, true, stop);
}

// A phone folder has no trash, so the item being replaced would be gone for good: the new one is written and
// checked under a name of its own first, and the old one makes way only once the new one is complete. Renames
// within the folder swap them; the old one is removed last, and put back if the new one cannot take its place.
CopyMoveOperation::Step CopyMoveOperation::overwriteInPhone(const QString& source, const QString& target,
                                                            std::stop_token stop) const
{
    const QString name = copyMoveOperationLastComponent(target);
    const QString staging = FilePath::child(m_destination, stagingName(name, newRandom()));
    const bool sameVolumeMove = m_mode == ClipboardMode::cut && isSameVolume(source, stop);
    Step staged = perform(source, staging, true, stop);
    if (!staged.outcome.succeeded())
        return staged;

    // From here on the swap runs to its end or is undone whole: a stop raised now must not leave it half-made.
    const std::stop_token never;
    const auto unstage = [&] {
        if (sameVolumeMove) {
            if (!m_fs->moveItem(staging, source, never))
                qCWarning(lcExplorer) << "A moved item could not be put back from" << staging;
        } else if (!m_fs->removeItem(staging, never)) {
            qCWarning(lcExplorer) << "A staged copy could not be removed:" << staging;
        }
    };
    const QString backup = FilePath::child(m_destination, stagingName(name, newRandom()));
    if (const auto aside = m_fs->moveItem(target, backup, never); !aside) {
        unstage();
        return Step{failed(source, mapped(aside.error()))};
    }
    if (const auto placed = m_fs->moveItem(staging, target, never); !placed) {
        if (!m_fs->moveItem(backup, target, never))
            qCWarning(lcExplorer) << "A replaced item stays under" << backup;
        unstage();
        return Step{failed(source, mapped(placed.error()))};
    }
    if (!m_fs->removeItem(backup, never))
        qCWarning(lcExplorer) << "A replaced item could not be removed:" << backup;
    staged.outcome.destination = target;
    return staged;
}

CopyMoveOperation::Step CopyMoveOperation::perform(const QString& source, const QString& target, bool overwrote,
                                                   std::stop_token stop) const
{
    const bool sameVolumeMove = m_mode == ClipboardMode::cut && isSameVolume(source, stop);
    if (stop.stop_requested())
        return fail(source, target, OperationError::cancelled, sameVolumeMove ? Phase::move : Phase::copy, false,
                    overwrote);
    const ItemOutcome success{source, target, std::nullopt, overwrote, false};
    if (sameVolumeMove) {
        if (const auto moved = m_fs->moveItem(source, target, stop); !moved)
            return fail(source, target, mapped(moved.error()), Phase::move, false, overwrote);
        return Step{success};
    }
    if (const auto copied = m_observer ? m_fs->copyItemObserved(source, target, *m_observer, stop)
                                       : m_fs->copyItem(source, target, stop);
        !copied) {
        // A phone tells an upload it could not finish at the file's close (EIO): the phone did not receive it.
        const OperationError error = mapped(copied.error());
        return fail(source, target,
                    m_intoPhone && error == OperationError::unknown ? OperationError::deviceTransferFailed : error,
                    Phase::copy, false, overwrote);
    }
    if (stop.stop_requested())
        return fail(source, target, OperationError::cancelled, Phase::copy, true, overwrote);
    if (!m_fs->verify(source, target, stop)) {
        // A check cut short by a stop proves nothing either way.
        const auto error = stop.stop_requested() ? OperationError::cancelled : OperationError::verificationFailed;
        return fail(source, target, error, Phase::copy, true, overwrote);
    }
    if (m_mode == ClipboardMode::copy || m_intoPhone)
        return Step{success};
    if (const auto removed = m_fs->removeItem(source, stop); !removed)
        return fail(source, target, mapped(removed.error()), Phase::removal, true, overwrote);
    return Step{success};
}

// `copied`: this run's copy call succeeded, so the item at the target is this run's own. Anything else there was
// put there by someone else (before the copy began, or as the copy's `destinationExists`) and stays.
CopyMoveOperation::Step CopyMoveOperation::fail(const QString& source, const QString& target, OperationError error,
                                                Phase phase, bool copied, bool overwrote) const
{
    const bool stops = error == OperationError::cancelled;
    if (phase == Phase::copy || sourceSurvived(source)) {
        if (phase == Phase::copy && copied && !m_fs->removeItem(target, std::stop_token{}))
            qCWarning(lcExplorer) << "An unfinished copy could not be removed:" << target;
        return Step{failed(source, error), stops};
    }
    if (sourceSurvived(target))
        return Step{ItemOutcome{source, target, std::nullopt, overwrote, false}, stops};
    return Step{failed(source, error), stops};
}

QString CopyMoveOperation::numberedTarget(const QString& name, std::stop_token stop) const
{
    for (int n = 2; n <= NameValidator::lastNumberedSuffix; ++n) {
        const QString candidate = FilePath::child(m_destination, NameValidator::candidate(name, QString::number(n)));
        if (!m_fs->entry(candidate, stop))
            return candidate;
    }
    return FilePath::child(m_destination, NameValidator::candidate(name, newRandom()));
}

// ---------------------------------------------------------------------------------------------------------------
// Path and identity tests

QString CopyMoveOperation::canonical(const QString& path)
{
    const QString standardized = FilePath::standardized(path);
    const auto parent = FilePath::parent(standardized);
    if (!parent)
        return standardized;
    const auto real = resolved(*parent);
    if (!real)
        return standardized;
    return FilePath::normalize(FilePath::child(*real, copyMoveOperationLastComponent(standardized)));
}

bool CopyMoveOperation::isWithin(const QString& path, const QString& ancestor)
{
    const QString standardized = FilePath::standardized(path);
    const QString p = FilePath::normalize(resolved(standardized).value_or(standardized));
    const QString a = canonical(ancestor);
    if (p == a)
        return true;
    if (a == u"/")
        return p.startsWith(u'/');
    return p.startsWith(a + u'/');
}

QString CopyMoveOperation::stagingName(const QString& name, const QString& random)
{
    const QString lead = kStagingPrefix + random + u'-';
    const qsizetype budget = NameValidator::maxNameBytes - NameValidator::utf8Length(lead);
    QString kept = name;
    if (NameValidator::utf8Length(kept) > budget) {
        const CharacterBoundaries characters(kept);
        qsizetype end = characters.floor(kept.size());
        while (end > 0 && QStringView(kept).first(end).toUtf8().size() > budget)
            end = characters.preceding(end);
        kept.truncate(end);
    }
    return lead + kept;
}

void CopyMoveOperation::sleepUnlessStopped(Duration pause, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    woken.wait_for(lock, stop, pause, [] { return false; });
}

std::optional<QString> CopyMoveOperation::resolvedInRun(const QString& folder) const
{
    if (const auto known = m_resolvedFolders.constFind(folder); known != m_resolvedFolders.cend())
        return *known;
    const auto real = resolved(folder);
    if (m_resolvedFolders.size() >= 1024)
        m_resolvedFolders.clear();
    m_resolvedFolders.insert(folder, real);
    return real;
}

QString CopyMoveOperation::canonicalInRun(const QString& path) const
{
    const QString standardized = FilePath::standardized(path);
    const auto parent = FilePath::parent(standardized);
    if (!parent)
        return standardized;
    const auto real = resolvedInRun(*parent);
    if (!real)
        return standardized;
    return FilePath::normalize(FilePath::child(*real, copyMoveOperationLastComponent(standardized)));
}

bool CopyMoveOperation::isDestinationWithin(const QString& ancestorCanonical) const
{
    if (!m_destinationResolved) {
        const QString standardized = FilePath::standardized(m_destination);
        m_destinationResolved = FilePath::normalize(resolvedInRun(standardized).value_or(standardized));
    }
    const QString& p = *m_destinationResolved;
    const QString& a = ancestorCanonical;
    if (p == a)
        return true;
    if (a == u"/")
        return p.startsWith(u'/');
    return p.startsWith(a + u'/');
}

bool CopyMoveOperation::isSameItem(const QString& target, const QString& source, const QString& sourceCanonical,
                                   bool nothingThere, std::stop_token stop) const
{
    if (canonicalInRun(target) == sourceCanonical)
        return true;
    if (nothingThere)
        return false;
    const auto parent = FilePath::parent(FilePath::standardized(source));
    if (!parent)
        return false;
    // Nothing at the target is no other name of the source: the other three lookups are spared.
    const auto targetId = m_fs->itemIdentity(target, stop);
    if (!targetId)
        return false;
    const auto sourceId = m_fs->itemIdentity(source, stop);
    const auto destinationId = m_fs->itemIdentity(m_destination, stop);
    const auto parentId = m_fs->itemIdentity(*parent, stop);
    if (!targetId || !sourceId || !destinationId || !parentId)
        return false;
    return *targetId == *sourceId && *destinationId == *parentId;
}

bool CopyMoveOperation::contains(const QString& container, const QString& item, std::stop_token stop) const
{
    const QString c = canonical(container);
    const QString i = canonical(item);
    if (i == c || (c == u"/" ? i.startsWith(u'/') : i.startsWith(c + u'/')))
        return true;
    const auto containerId = m_fs->itemIdentity(container, stop);
    if (!containerId)
        return false;
    QString current = i;
    while (current != u"/") {
        const auto up = FilePath::parent(current);
        if (!up)
            return false;
        current = *up;
        if (m_fs->itemIdentity(current, stop) == containerId)
            return true;
    }
    return false;
}

bool CopyMoveOperation::isSameVolume(const QString& path, std::stop_token stop) const
{
    const auto own = m_fs->volumeIdentifier(path, stop);
    return own && m_fs->volumeIdentifier(m_destination, stop) == own;
}

bool CopyMoveOperation::sourceSurvived(const QString& path) const
{
    // A token of its own that is never raised: a stop of the run must not make a present item look gone.
    return m_fs->itemSize(path, std::stop_token{}).has_value();
}

// ---------------------------------------------------------------------------------------------------------------
// Delivery to a phone

QList<ItemOutcome> CopyMoveOperation::awaitDeviceDelivery(QList<ItemOutcome> outcomes, const ProgressCallback& progress,
                                                          std::stop_token stop) const
{
    QList<qsizetype> waiting;
    for (qsizetype i = 0; i < outcomes.size(); ++i)
        if (outcomes[i].succeeded() && outcomes[i].destination)
            waiting.append(i);
    const qsizetype total = waiting.size();
    if (total == 0)
        return outcomes;
    const auto report = [&] {
        if (progress)
            progress(OperationProgress{total - waiting.size(), total, 0, 0,
                                       copyMoveOperationLastComponent(*outcomes[waiting.first()].destination), true});
    };
    report();
    for (;;) {
        if (stop.stop_requested()) {
            for (const qsizetype i : std::as_const(waiting))
                outcomes[i] = failed(outcomes[i].source, OperationError::cancelled);
            return outcomes;
        }
        QList<qsizetype> still;
        for (const qsizetype i : std::as_const(waiting)) {
            ItemOutcome& outcome = outcomes[i];
            const QString& destination = *outcome.destination;
            switch (m_fs->deviceUploadState(destination, stop)) {
            case DeviceUploadState::pending:
                still.append(i);
                break;
            case DeviceUploadState::failed:
                // The written item is removed only while its source is still there: after a move within the
                // phone it is the user's only copy.
                if (outcome.source != destination && sourceSurvived(outcome.source)) {
                    if (!m_fs->removeItem(destination, stop))
                        qCWarning(lcExplorer) << "An undelivered item could not be removed:" << destination;
                    outcome = failed(outcome.source, OperationError::deviceTransferFailed);
                } else {
                    outcome = ItemOutcome{outcome.source, destination, OperationError::deviceTransferFailed};
                }
                break;
            case DeviceUploadState::done:
            case DeviceUploadState::notApplicable:
                if (m_mode == ClipboardMode::cut && outcome.source != destination && sourceSurvived(outcome.source)) {
                    if (const auto removed = m_fs->removeItem(outcome.source, stop); !removed)
                        outcome = failed(outcome.source, mapped(removed.error()));
                }
                break;
            }
        }
        waiting = std::move(still);
        if (waiting.isEmpty())
            return outcomes;
        m_sleeper(m_deviceDeliveryPoll, stop);
        report();
    }
}

}  // namespace qv::explorer
