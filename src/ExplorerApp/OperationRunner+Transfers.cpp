#include <QApplication>

#include "ExplorerApp/ConflictPrompter.h"
#include "ExplorerApp/DropLog.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerCore/ArchiveOperation.h"
#include "ExplorerCore/CopyMoveOperation.h"
#include "ExplorerCore/DeleteOperation.h"
#include "ExplorerCore/DropRules.h"
#include "ExplorerCore/RestoreOperation.h"
#include "ExplorerCore/ZipArchiver.h"

namespace qv::explorerapp {

using explorer::ClipboardMode;
using explorer::OperationReport;

void OperationRunner::transfer(QStringList paths, QString folder, ClipboardMode mode, std::function<void()> onDone)
{
    if (paths.isEmpty())
        return;
    chain([self = QPointer(this), paths = std::move(paths), folder = std::move(folder), mode,
           onDone = std::move(onDone)]() { return transferStep(self, paths, folder, mode, onDone); });
}

void OperationRunner::paste(const explorer::ClipboardState& state, QString folder, std::function<void()> onPasted)
{
    if (!state.mode() || state.isEmpty())
        return;
    transfer(state.urls(), std::move(folder), *state.mode(), std::move(onPasted));
}

QCoro::Task<> OperationRunner::transferStep(QPointer<OperationRunner> self, QStringList paths, QString folder,
                                            ClipboardMode mode, std::function<void()> onDone)
{
    if (!self)
        co_return;
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    const std::optional<QString> sourceVolume = co_await sharedVolume(paths, fs);
    const std::optional<QString> destinationVolume = co_await volumeOf(folder, fs);
    if (!self)
        co_return;
    const bool crossed = !(sourceVolume && destinationVolume && *sourceVolume == *destinationVolume);
    self->queueCopyMove(std::move(paths), std::move(folder), mode, crossed, std::move(onDone));
}

void OperationRunner::queueCopyMove(QStringList paths, QString folder, ClipboardMode mode, bool crossedVolumes,
                                    std::function<void()> onDone)
{
    auto prompter = std::make_shared<ConflictPrompter>(m_host, m_services.dialogs);
    // Taken once here: the operation gets a constant and never calls back into the window.
    const std::optional<quint64> phoneFree = m_phoneFreeSpace ? m_phoneFreeSpace(folder) : std::nullopt;
    auto operation = std::make_shared<explorer::CopyMoveOperation>(
        std::move(paths), std::move(folder), mode, m_services.fs, prompter->policy(), std::chrono::milliseconds(500),
        [phoneFree](const QString&) { return phoneFree; }, explorer::CopyMoveOperation::Sleeper(),
        m_services.progressClock, m_services.countBeside);
    Completion completion;
    if (onDone)
        completion = [onDone = std::move(onDone)](const OperationReport& report) {
            if (!report.cancelled())
                onDone();
        };
    execute(
        std::move(operation),
        [mode, crossedVolumes](const OperationReport& report) { return undoEntry(report, mode, crossedVolumes); },
        std::move(prompter), std::move(completion));
}

std::optional<ClipboardMode> OperationRunner::dropMode(explorer::DropEffect effect, DragOperations allowed)
{
    switch (effect) {
    case explorer::DropEffect::move:
        if (allowed.contains(DragOperations::move))
            return ClipboardMode::cut;
        if (allowed.contains(DragOperations::copy))
            return ClipboardMode::copy;
        return std::nullopt;
    case explorer::DropEffect::copy:
        if (allowed.contains(DragOperations::copy))
            return ClipboardMode::copy;
        return std::nullopt;
    case explorer::DropEffect::none:
        return std::nullopt;
    }
    return std::nullopt;
}

void OperationRunner::drop(QStringList paths, QString folder, bool controlHeld, DragOperations allowed)
{
    if (paths.isEmpty())
        return;
    std::function<void()> beep =
        m_services.beep ? m_services.beep : std::function<void()>([] { QApplication::beep(); });
    chain([self = QPointer(this), paths = std::move(paths), folder = std::move(folder), controlHeld, allowed,
           beep = std::move(beep)]() { return dropStep(self, paths, folder, controlHeld, allowed, beep); });
}

QCoro::Task<OperationRunner::DropDecision>
OperationRunner::decideDrop(QStringList paths, QString folder, bool controlHeld, DragOperations allowed,
                            std::shared_ptr<const explorer::FileSystemService> fs)
{
    const std::optional<QString> sourceVolume = co_await sharedVolume(paths, fs);
    const std::optional<QString> destinationVolume = co_await volumeOf(folder, fs);
    DropDecision decision;
    decision.effect = explorer::DropRules::effect(paths, folder, true, sourceVolume, destinationVolume, controlHeld);
    decision.mode = dropMode(decision.effect, allowed);
    decision.crossedVolumes = !(sourceVolume && destinationVolume && *sourceVolume == *destinationVolume);
    co_return decision;
}

QCoro::Task<> OperationRunner::dropStep(QPointer<OperationRunner> self, QStringList paths, QString folder,
                                        bool controlHeld, DragOperations allowed, std::function<void()> beep)
{
    if (!self)
        co_return;
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    const DropDecision decision = co_await decideDrop(paths, folder, controlHeld, allowed, fs);
    DropLog::dropped(paths.size(), decision.effect, decision.mode, allowed, controlHeld);
    if (!self || !decision.mode) {
        beep();
        co_return;
    }
    self->queueCopyMove(std::move(paths), std::move(folder), *decision.mode, decision.crossedVolumes, {});
}

void OperationRunner::deleteItems(QStringList paths, bool permanent, std::optional<QString> confirmationNote)
{
    if (paths.isEmpty())
        return;
    chain([self = QPointer(this), paths = std::move(paths), permanent, note = std::move(confirmationNote)]() {
        return deleteStep(self, paths, permanent, note);
    });
}

QCoro::Task<> OperationRunner::deleteStep(QPointer<OperationRunner> self, QStringList paths, bool permanent,
                                          std::optional<QString> note)
{
    if (!self)
        co_return;
    if (permanent) {
        std::shared_ptr<ExplorerDialogs> dialogs = self->m_services.dialogs;
        if (!dialogs)
            co_return;
        const bool confirmed = co_await dialogs->confirmPermanentDelete(self->m_host, paths.size(), note);
        if (!self || !confirmed)
            co_return;
    }
    UndoFunction undo;
    if (!permanent)
        undo = [](const OperationReport& report) -> std::optional<explorer::UndoEntry> {
            QList<explorer::TrashedItem> items;
            for (const explorer::ItemOutcome& outcome : report.succeeded())
                if (outcome.destination)
                    items.append({outcome.source, *outcome.destination});
            if (items.isEmpty())
                return std::nullopt;
            return explorer::UndoEntry{explorer::undo::Trashed{items}, false, QStringLiteral("explorer.undo.trash")};
        };
    self->execute(std::make_shared<explorer::DeleteOperation>(std::move(paths), permanent, self->m_services.fs),
                  std::move(undo));
}

void OperationRunner::restore(QList<explorer::TrashedItem> items, Step afterwards)
{
    if (items.isEmpty())
        return;
    execute(
        std::make_shared<explorer::RestoreOperation>(std::move(items), m_services.fs),
        [](const OperationReport& report) -> std::optional<explorer::UndoEntry> {
            QList<explorer::undo::MovedPair> pairs;
            for (const explorer::ItemOutcome& outcome : report.succeeded())
                if (outcome.destination)
                    pairs.append({outcome.source, *outcome.destination});
            if (pairs.isEmpty())
                return std::nullopt;
            return explorer::UndoEntry{explorer::undo::Moved{pairs}, false, QStringLiteral("explorer.undo.restore")};
        });
    if (afterwards)
        chain(std::move(afterwards));
}

void OperationRunner::compress(QStringList paths, QString folder)
{
    if (paths.isEmpty())
        return;
    std::shared_ptr<explorer::Archiving> archiver =
        m_services.archiver ? m_services.archiver : std::make_shared<explorer::ZipArchiver>();
    execute(std::make_shared<explorer::ArchiveOperation>(std::move(paths), std::move(folder), m_services.fs,
                                                         std::move(archiver)),
            [](const OperationReport& report) -> std::optional<explorer::UndoEntry> {
                const QList<explorer::ItemOutcome> succeeded = report.succeeded();
                if (succeeded.isEmpty() || !succeeded.first().destination)
                    return std::nullopt;
                return explorer::UndoEntry{explorer::undo::Created{*succeeded.first().destination}, false,
                                           QStringLiteral("explorer.undo.compress")};
            });
}

}  // namespace qv::explorerapp
