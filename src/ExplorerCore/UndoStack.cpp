#include "ExplorerCore/UndoStack.h"

#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/ImageRotator.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorer {

namespace {

using namespace std::chrono_literals;

struct Inversion {
    OperationReport report;
    std::optional<UndoableAction> inverse;
};

enum class Presence { present, missing, cancelled };

QString comparableLeaf(const QString& path)
{
    return FilePath::normalize(path).section(u'/', -1).normalized(QString::NormalizationForm_C);
}

QString folderOf(const QString& path)
{
    return FilePath::parent(path).value_or(QStringLiteral("/"));
}

bool samePath(const QString& a, const QString& b)
{
    return FilePath::normalize(a).normalized(QString::NormalizationForm_C)
           == FilePath::normalize(b).normalized(QString::NormalizationForm_C);
}

ItemOutcome outcome(const QString& source, std::optional<OperationError> error,
                    std::optional<QString> destination = std::nullopt)
{
    return ItemOutcome{source, std::move(destination), error};
}

// One reversal, run on the I/O pool: every step goes through the gateway, one item after another.
class Inverter {
public:
    Inverter(std::shared_ptr<const FileSystemService> fs, std::shared_ptr<const ImageRotator> rotator,
             std::stop_token stop)
        : m_fs(std::move(fs)), m_rotator(std::move(rotator)), m_stop(std::move(stop))
    {
    }

    Inversion invert(const UndoableAction& action) const
    {
        return std::visit([this](const auto& a) { return invert(a); }, action);
    }

private:
    bool stopped() const { return m_stop.stop_requested(); }

    // The step's outcome, or a cancelled one for `path` once the reversal was stopped.
    template <class Step>
    ItemOutcome unlessStopped(const QString& path, Step&& step) const
    {
        return stopped() ? outcome(path, OperationError::cancelled) : step();
    }

    // One item's reversal; its inverse holds only when the item went back.
    static Inversion single(const ItemOutcome& done, std::optional<UndoableAction> inverse)
    {
        return Inversion{OperationReport{{done}}, done.succeeded() ? std::move(inverse) : std::nullopt};
    }

    Inversion invert(const undo::Moved& moved) const
    {
        Inversion result{undoMoves(moved.pairs), std::nullopt};
        undo::Moved back;
        for (const undo::MovedPair& pair : moved.pairs) {
            const bool wentBack =
                std::any_of(result.report.outcomes.cbegin(), result.report.outcomes.cend(),
                            [&](const ItemOutcome& o) { return o.succeeded() && samePath(o.source, pair.to); });
            if (wentBack)
                back.pairs.append(undo::MovedPair{pair.to, pair.from});
        }
        if (!back.pairs.isEmpty())
            result.inverse = std::move(back);
        return result;
    }

    Inversion invert(const undo::Renamed& renamed) const
    {
        return single(unlessStopped(renamed.to, [&] { return restore(renamed.to, renamed.from); }),
                      undo::Renamed{renamed.to, renamed.from});
    }

    Inversion invert(const undo::Created& created) const
    {
        if (stopped())
            return single(outcome(created.path, OperationError::cancelled), std::nullopt);
        return undoCreation(created.path);
    }

    Inversion invert(const undo::Copied& copied) const { return discardAll(copied.paths); }
    Inversion invert(const undo::Restored& restored) const { return discardAll(restored.paths); }

    Inversion invert(const undo::Trashed& trashed) const
    {
        Inversion result;
        undo::Restored back;
        for (const TrashedItem& item : trashed.items) {
            const ItemOutcome done = unlessStopped(item.inTrash, [&] { return restore(item.inTrash, item.original); });
            if (done.succeeded() && done.destination)
                back.paths.append(*done.destination);
            result.report.outcomes.append(done);
        }
        if (!back.paths.isEmpty())
            result.inverse = std::move(back);
        return result;
    }

    Inversion invert(const undo::RotatedImages& rotated) const
    {
        Inversion result;
        undo::RotatedImages back{{}, -rotated.quarterTurns};
        for (const QString& path : rotated.paths) {
            const ItemOutcome done = unlessStopped(path, [&] { return unrotate(path, rotated.quarterTurns); });
            if (done.succeeded())
                back.paths.append(done.source);
            result.report.outcomes.append(done);
        }
        if (!back.paths.isEmpty())
            result.inverse = std::move(back);
        return result;
    }

    Inversion invert(const undo::RemovedEmpty& removed) const
    {
        return single(unlessStopped(removed.path, [&] { return recreateEmpty(removed.path, removed.isDirectory); }),
                      undo::Created{removed.path});
    }

    // Items that kept their names go back folder by folder, each folder in one move; renamed ones singly.
    OperationReport undoMoves(const QList<undo::MovedPair>& pairs) const
    {
        struct Group {
            QString folder;
            QStringList sources;
        };
        QList<Group> groups;
        QList<undo::MovedPair> single;
        for (const undo::MovedPair& pair : pairs) {
            if (comparableLeaf(pair.from) != comparableLeaf(pair.to)) {
                single.append(pair);
                continue;
            }
            const QString folder = folderOf(pair.from);
            auto group =
                std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return samePath(g.folder, folder); });
            if (group == groups.end())
                groups.append(Group{folder, {pair.to}});
            else
                group->sources.append(pair.to);
        }
        OperationReport report;
        for (const Group& group : std::as_const(groups)) {
            CopyMoveOperation move(group.sources, group.folder, ClipboardMode::cut, m_fs, conflict::Skip{}, 500ms);
            report.outcomes.append(move.run({}, m_stop).outcomes);
        }
        for (const undo::MovedPair& pair : std::as_const(single))
            report.outcomes.append(restore(pair.to, pair.from));
        return report;
    }

    ItemOutcome restore(const QString& current, const QString& former) const
    {
        if (auto absent = unlessPresent(current))
            return *absent;
        switch (presence(former)) {
        case Presence::present:
            // The same item under a name that differs only in letter case is no obstacle.
            if (!FilePath::isSameItemOnDisk(current, former))
                return outcome(current, OperationError::destinationExists);
            break;
        case Presence::cancelled:
            return outcome(current, OperationError::cancelled);
        case Presence::missing:
            break;
        }
        if (isSameVolume(current, former)) {
            const auto moved = m_fs->moveItem(current, former, m_stop);
            if (moved || m_fs->moveLanded(current, former))
                return outcome(current, std::nullopt, former);
            return outcome(current, mapped(moved.error()));
        }
        const auto copied = m_fs->copyItem(current, former, m_stop);
        if (!copied)
            // The gateway's copy leaves nothing behind when it fails; what is at the former place now is not ours.
            return outcome(current, mapped(copied.error()));
        if (!m_fs->verify(current, former, m_stop)) {
            (void)m_fs->removeItem(former, std::stop_token{});
            return outcome(current, OperationError::verificationFailed);
        }
        if (const auto removed = m_fs->removeItem(current, m_stop); !removed)
            return outcome(current, mapped(removed.error()));
        return outcome(current, std::nullopt, former);
    }

    // An empty item goes for good, in one step with the test, so that nothing written into it meanwhile is
    // lost; an item that is not empty (or no longer) goes to the trash.
    Inversion undoCreation(const QString& path) const
    {
        const auto item = m_fs->entry(path, m_stop);
        if (!item) {
            const bool cancelled = std::holds_alternative<Cancelled>(item.error()) || stopped();
            return single(outcome(path, cancelled ? OperationError::cancelled : OperationError::sourceDisappeared),
                          std::nullopt);
        }
        if (isEmpty(*item, path)) {
            const auto removed = m_fs->removeIfEmpty(path, m_stop);
            if (!removed)
                return single(outcome(path, mapped(removed.error())), std::nullopt);
            if (*removed == EmptyRemoval::removed)
                return single(outcome(path, std::nullopt), undo::RemovedEmpty{path, item->isDirectory});
        }
        const ItemOutcome done = discard(path);
        if (!done.destination)
            return single(done, std::nullopt);
        return single(done, undo::Trashed{{TrashedItem{path, *done.destination}}});
    }

    Inversion discardAll(const QStringList& paths) const
    {
        Inversion result;
        undo::Trashed back;
        for (const QString& path : paths) {
            const ItemOutcome done = unlessStopped(path, [&] { return discard(path); });
            if (done.succeeded() && done.destination)
                back.items.append(TrashedItem{path, *done.destination});
            result.report.outcomes.append(done);
        }
        if (!back.items.isEmpty())
            result.inverse = std::move(back);
        return result;
    }

    ItemOutcome discard(const QString& path) const
    {
        if (auto absent = unlessPresent(path))
            return *absent;
        const auto trashed = m_fs->trashItem(path, m_stop);
        if (!trashed)
            return outcome(path, mapped(trashed.error()));
        return outcome(path, std::nullopt, *trashed);
    }

    ItemOutcome recreateEmpty(const QString& path, bool isDirectory) const
    {
        switch (presence(path)) {
        case Presence::present:
            return outcome(path, OperationError::destinationExists);
        case Presence::cancelled:
            return outcome(path, OperationError::cancelled);
        case Presence::missing:
            break;
        }
        const auto made = isDirectory ? m_fs->createDirectory(path, m_stop) : m_fs->createFile(path, m_stop);
        return outcome(path, made ? std::nullopt : std::optional(mapped(made.error())));
    }

    ItemOutcome unrotate(const QString& path, int quarterTurns) const
    {
        if (auto absent = unlessPresent(path))
            return *absent;
        if (!m_rotator)
            return outcome(path, OperationError::toolUnavailable);
        const auto turned = m_rotator->rotate(path, -quarterTurns, m_stop);
        return outcome(path, turned ? std::nullopt : std::optional(mapped(turned.error())));
    }

    // The outcome for an item that is gone, or whose look-up was cancelled; none when it is there.
    std::optional<ItemOutcome> unlessPresent(const QString& path) const
    {
        switch (presence(path)) {
        case Presence::missing:
            return outcome(path, OperationError::sourceDisappeared);
        case Presence::cancelled:
            return outcome(path, OperationError::cancelled);
        case Presence::present:
            break;
        }
        return std::nullopt;
    }

    Presence presence(const QString& path) const
    {
        const auto item = m_fs->entry(path, m_stop);
        if (item)
            return Presence::present;
        if (std::holds_alternative<Cancelled>(item.error()) || stopped())
            return Presence::cancelled;
        return Presence::missing;
    }

    bool isSameVolume(const QString& a, const QString& b) const
    {
        const auto first = m_fs->volumeIdentifier(a, m_stop);
        if (!first)
            return false;
        const auto second = m_fs->volumeIdentifier(b, m_stop);
        return second && *first == *second;
    }

    bool isEmpty(const FileEntry& item, const QString& path) const
    {
        if (item.isPackage)
            return false;
        if (item.isDirectory) {
            const auto listed = m_fs->contents(path, m_stop);
            return listed && listed->isEmpty();
        }
        return item.size == 0;
    }

    std::shared_ptr<const FileSystemService> m_fs;
    std::shared_ptr<const ImageRotator> m_rotator;
    std::stop_token m_stop;
};

}  // namespace

UndoStack::UndoStack(int limit, std::shared_ptr<const FileSystemService> fs,
                     std::shared_ptr<const ImageRotator> rotator, QObject* parent)
    : QObject(parent), m_limit(std::max(limit, 0)), m_fs(std::move(fs)), m_rotator(std::move(rotator))
{
}

UndoStack::~UndoStack()
{
    m_stop.request_stop();
}

std::optional<UndoEntry> UndoStack::peek() const
{
    return m_entries.isEmpty() ? std::nullopt : std::optional(m_entries.last());
}

std::optional<UndoEntry> UndoStack::peekRedo() const
{
    return m_redoEntries.isEmpty() ? std::nullopt : std::optional(m_redoEntries.last());
}

void UndoStack::push(UndoEntry entry)
{
    m_redoEntries.clear();
    append(std::move(entry));
}

void UndoStack::append(UndoEntry entry)
{
    m_entries.append(std::move(entry));
    while (m_entries.size() > m_limit)
        m_entries.removeFirst();
    Q_EMIT changed();
}

void UndoStack::clear()
{
    m_entries.clear();
    m_redoEntries.clear();
    Q_EMIT changed();
}

bool UndoStack::isUndoable(const OperationReport& report)
{
    return std::none_of(report.outcomes.cbegin(), report.outcomes.cend(),
                        [](const ItemOutcome& o) { return o.overwrote; });
}

QFuture<std::optional<OperationReport>> UndoStack::undo()
{
    return reverse(true);
}

QFuture<std::optional<OperationReport>> UndoStack::redo()
{
    return reverse(false);
}

void UndoStack::cancel()
{
    m_stop.request_stop();
}

QFuture<std::optional<OperationReport>> UndoStack::reverse(bool fromUndoList)
{
    QList<UndoEntry>& list = fromUndoList ? m_entries : m_redoEntries;
    if (list.isEmpty())
        return QtFuture::makeReadyFuture(std::optional<OperationReport>());
    UndoEntry entry = list.takeLast();
    Q_EMIT changed();
    // A stop ends the reversals that saw it; the next one starts afresh.
    if (m_stop.stop_requested())
        m_stop = std::stop_source();
    Inverter inverter(m_fs, m_rotator, m_stop.get_token());
    auto inversion =
        QtConcurrent::run(&qv::ioThreadPool(), [inverter, action = entry.action] { return inverter.invert(action); });
    return inversion.then(this, [this, fromUndoList, entry](const Inversion& done) {
        if (done.inverse) {
            UndoEntry reversed{*done.inverse, entry.isSlow, entry.label};
            if (fromUndoList) {
                m_redoEntries.append(std::move(reversed));
                while (m_redoEntries.size() > m_limit)
                    m_redoEntries.removeFirst();
                Q_EMIT changed();
            } else {
                append(std::move(reversed));
            }
        }
        return std::optional<OperationReport>(done.report);
    });
}

}  // namespace qv::explorer

#include "moc_UndoStack.cpp"
