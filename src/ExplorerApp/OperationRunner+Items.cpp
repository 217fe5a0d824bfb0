// The runner's operations on single items: new items, shortcuts, rename and image rotation.

#include <QCoro/QCoroFuture>
#include <QFileInfo>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/NewShortcutSheet.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/NameError.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/Shortcut.h"
#include "ExplorerCore/UndoStack.h"
#include "ExplorerImageIO/BlankImage.h"
#include "ExplorerImageIO/FileImageRotator.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"

namespace qv::explorerapp {

namespace {

using explorer::ChangeFailure;
using explorer::FilePath;
using explorer::OperationError;

/// How a rename's move ended: done, the name was taken, or another failure.
struct RenameMoveResult {
    std::optional<OperationError> error;
};

// Sibling names for the middle of a change of letter case: never shown, never kept.
constexpr int kRenameTemporaryTries = 16;

RenameMoveResult renameMove(const std::shared_ptr<const explorer::FileSystemService>& fs, const QString& from,
                            const QString& to, bool sameItem, std::stop_token stop)
{
    const auto errorOf = [](const ChangeFailure& failure) { return explorer::mapped(failure); };
    if (!sameItem) {
        if (auto moved = fs->moveItem(from, to, stop); !moved)
            return {errorOf(moved.error())};
        return {};
    }
    // The new name finds the item itself on a file system that ignores case, so a move that never replaces refuses
    // it: go through a free name of the same folder, two moves of which neither replaces anything.
    const QString folder = FilePath::parent(FilePath::normalize(from)).value_or(QStringLiteral("/"));
    const QString leaf = QFileInfo(from).fileName();
    for (int attempt = 0; attempt < kRenameTemporaryTries; ++attempt) {
        const QString middle =
            FilePath::child(folder, QStringLiteral(".%1.renaming-%2").arg(leaf.left(200)).arg(attempt));
        auto first = fs->moveItem(from, middle, stop);
        if (!first) {
            if (errorOf(first.error()) == OperationError::destinationExists)
                continue;
            return {errorOf(first.error())};
        }
        if (auto second = fs->moveItem(middle, to, stop); !second) {
            // Back under its old name; a failure here still leaves the item whole under the middle name.
            (void)fs->moveItem(middle, from, std::stop_token());
            return {errorOf(second.error())};
        }
        return {};
    }
    return {OperationError::destinationExists};
}

}  // namespace

void OperationRunner::create(explorer::NewItemKind kind, QString folder, QSet<QString> existing, RenameDone done)
{
    QV_ASSERT_MAIN_THREAD();
    if (kind == explorer::NewItemKind::shortcut) {
        (void)createShortcut(QPointer(this), FilePath::normalize(folder), std::move(done));
        return;
    }
    chain([self = QPointer(this), kind, folder = FilePath::normalize(folder), existing = std::move(existing),
           done = std::move(done)]() { return createStep(self, kind, folder, existing, done); });
}

QCoro::Task<> OperationRunner::createShortcut(QPointer<OperationRunner> self, QString folder, RenameDone done)
{
    if (!self)
        co_return;
    const auto tell = [&done](std::optional<QString> path) {
        if (done)
            done(std::move(path));
    };
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    const std::optional<QString> target = co_await NewShortcutSheet::ask(
        self->m_host, self->m_services.dialogs, fs, folder, FileNameCodec::decode(qgetenv("HOME")));
    if (!self)
        co_return;
    if (!target) {
        tell(std::nullopt);
        co_return;
    }
    auto job = runIo([target = *target, folder, suffix = L::string(QStringLiteral("explorer.shortcut.suffix"))](
                         std::stop_token) -> Expected<QString, OperationError> {
        auto made = explorer::Shortcut::create(target, folder, suffix);
        if (!made)
            return Unexpected(explorer::mapped(made.error()));
        return *made;
    });
    QFuture<Expected<QString, OperationError>> future = job.future();
    const Expected<QString, OperationError> made = co_await future;
    if (!self)
        co_return;
    if (!made) {
        const QString key = messageKey(made.error());
        co_await self->showErrorKey(key);
        tell(std::nullopt);
        co_return;
    }
    if (self->m_services.undoStack)
        self->m_services.undoStack->push(
            explorer::UndoEntry{explorer::undo::Created{*made}, false, QStringLiteral("explorer.undo.create")});
    Q_EMIT self->finished(explorer::OperationReport{{explorer::ItemOutcome{*made, *made, std::nullopt, false, false}}});
    tell(*made);
}

QCoro::Task<explorer::NewImageFormat> OperationRunner::defaultImageFormat()
{
    if (!m_services.preferences)
        co_return explorer::NewImageFormat::png;
    QFuture<std::optional<QByteArray>> record = m_services.preferences->data(explorer::PaintPeek::key());
    const std::optional<QByteArray> bytes = co_await record;
    if (!bytes)
        co_return explorer::NewImageFormat::png;
    const auto parsed = json::parse(*bytes);
    const auto peek = parsed ? explorer::PaintPeek::fromJson(*parsed) : Unexpected(QString());
    co_return explorer::newImageFormat(peek ? peek->defaultFormat : std::nullopt);
}

QCoro::Task<> OperationRunner::createStep(QPointer<OperationRunner> self, explorer::NewItemKind kind, QString folder,
                                          QSet<QString> existing, RenameDone done)
{
    if (!self)
        co_return;
    const auto tell = [&done](std::optional<QString> path) {
        if (done)
            done(std::move(path));
    };
    explorer::NewImageFormat format = explorer::NewImageFormat::png;
    if (kind == explorer::NewItemKind::image)
        format = co_await self->defaultImageFormat();
    if (!self)
        co_return;
    const QString path = FilePath::child(folder, explorer::NameValidator::untitled(kind, existing, format));
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    auto job = runIo([fs, kind, format, path](std::stop_token stop) -> std::optional<OperationError> {
        Expected<void, ChangeFailure> made;
        if (kind == explorer::NewItemKind::folder) {
            made = fs->createDirectory(path, stop);
        } else if (kind == explorer::NewItemKind::textDocument) {
            made = fs->createFile(path, stop);
        } else {
            const std::optional<QByteArray> data = explorer::blankImageData(format);
            if (!data)
                return OperationError::unknown;
            made = fs->write(*data, path, stop);
        }
        if (!made)
            return explorer::mapped(made.error());
        return std::nullopt;
    });
    QFuture<std::optional<OperationError>> future = job.future();
    const std::optional<OperationError> error = co_await future;
    if (!self)
        co_return;
    if (error) {
        const QString key = messageKey(*error);
        co_await self->showErrorKey(key);
        tell(std::nullopt);
        co_return;
    }
    if (self->m_services.undoStack)
        self->m_services.undoStack->push(
            explorer::UndoEntry{explorer::undo::Created{path}, false, QStringLiteral("explorer.undo.create")});
    Q_EMIT self->finished(explorer::OperationReport{{explorer::ItemOutcome{path, path, std::nullopt, false, false}}});
    tell(path);
}

void OperationRunner::rotate(QStringList paths, int quarterTurns)
{
    QV_ASSERT_MAIN_THREAD();
    if (paths.isEmpty())
        return;
    chain([self = QPointer(this), paths = std::move(paths), quarterTurns]() {
        return rotateStep(self, paths, quarterTurns);
    });
}

QCoro::Task<> OperationRunner::rotateStep(QPointer<OperationRunner> self, QStringList paths, int quarterTurns)
{
    if (!self)
        co_return;
    std::shared_ptr<const explorer::ImageRotator> rotator = self->m_services.rotator;
    if (!rotator)
        rotator = std::make_shared<const explorer::FileImageRotator>();
    explorer::OperationReport report;
    QStringList rotated;
    for (const QString& path : std::as_const(paths)) {
        auto job = runIo([rotator, path, quarterTurns](std::stop_token stop) -> std::optional<OperationError> {
            if (auto turned = rotator->rotate(path, quarterTurns, stop); !turned)
                return explorer::mapped(turned.error());
            return std::nullopt;
        });
        QFuture<std::optional<OperationError>> future = job.future();
        const std::optional<OperationError> error = co_await future;
        if (!self)
            co_return;
        if (error) {
            report.outcomes.append(explorer::ItemOutcome{path, std::nullopt, error, false, false});
        } else {
            report.outcomes.append(explorer::ItemOutcome{path, path, std::nullopt, false, false});
            rotated.append(path);
        }
    }
    if (!rotated.isEmpty() && self->m_services.undoStack)
        self->m_services.undoStack->push(explorer::UndoEntry{explorer::undo::RotatedImages{rotated, quarterTurns},
                                                             false, QStringLiteral("explorer.undo.rotate")});
    if (const auto failures = report.failures(); !failures.isEmpty()) {
        const QString key = messageKey(*failures.first().error);
        co_await self->showErrorKey(key);
    }
    if (self)
        Q_EMIT self->finished(report);
}

void OperationRunner::rename(QString path, QString newName, RenameDone done)
{
    QV_ASSERT_MAIN_THREAD();
    if (const auto error = explorer::NameValidator::validate(newName)) {
        if (done)
            done(std::nullopt);
        chain([self = QPointer(this), key = explorer::messageKey(*error)]() -> QCoro::Task<> {
            if (self)
                co_await self->showErrorKey(key);
        });
        return;
    }
    const QString from = FilePath::normalize(path);
    const QString to = FilePath::child(FilePath::parent(from).value_or(QStringLiteral("/")), newName);
    if (FilePath::normalize(to) == from) {
        if (done)
            done(std::nullopt);
        return;
    }
    chain([self = QPointer(this), from, to, done = std::move(done)]() { return renameStep(self, from, to, done); });
}

QCoro::Task<> OperationRunner::showErrorKey(QString key)
{
    if (m_services.dialogs)
        co_await m_services.dialogs->showError(m_host, L::string(key));
}

QCoro::Task<> OperationRunner::renameStep(QPointer<OperationRunner> self, QString from, QString to, RenameDone done)
{
    if (!self)
        co_return;
    const auto tell = [&done](std::optional<QString> path) {
        if (done)
            done(std::move(path));
    };
    std::shared_ptr<const explorer::FileSystemService> fs = self->m_services.fs;
    auto check = runIo([fs, from, to](std::stop_token stop) -> std::pair<bool, bool> {
        const bool exists = fs->entry(to, stop).has_value();
        if (!exists)
            return {false, false};
        // The same item under a name that differs in letter case only: asked of the disk, and of the service,
        // which knows its own items.
        const bool caseOnly = QFileInfo(from).fileName().compare(QFileInfo(to).fileName(), Qt::CaseInsensitive) == 0;
        if (!caseOnly)
            return {true, false};
        const auto identity = fs->itemIdentity(from, stop);
        return {true, FilePath::isSameItemOnDisk(from, to) || (identity && identity == fs->itemIdentity(to, stop))};
    });
    QFuture<std::pair<bool, bool>> checked = check.future();
    const auto [exists, sameItem] = co_await checked;
    if (!self)
        co_return;
    if (exists && !sameItem) {
        co_await self->showErrorKey(QStringLiteral("explorer.name.error.exists"));
        tell(std::nullopt);
        co_return;
    }
    auto move =
        runIo([fs, from, to, sameItem](std::stop_token stop) { return renameMove(fs, from, to, sameItem, stop); });
    QFuture<RenameMoveResult> moving = move.future();
    const RenameMoveResult result = co_await moving;
    if (!self)
        co_return;
    if (result.error) {
        // Taken between the check and the move: the item that took it is left alone.
        // Named first: g++ 12 destroys a temporary of a conditional inside co_await's operand twice.
        const QString key = *result.error == OperationError::destinationExists
                                ? QStringLiteral("explorer.name.error.exists")
                                : messageKey(*result.error);
        co_await self->showErrorKey(key);
        tell(std::nullopt);
        co_return;
    }
    if (self->m_services.undoStack)
        self->m_services.undoStack->push(
            explorer::UndoEntry{explorer::undo::Renamed{from, to}, false, QStringLiteral("explorer.undo.rename")});
    Q_EMIT self->finished(explorer::OperationReport{{explorer::ItemOutcome{from, to, std::nullopt, false, false}}});
    tell(to);
}

}  // namespace qv::explorerapp
