#include <memory>

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/TextFileError.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::notesapp {

namespace {

using notes::SaveEncodingOption;
using WriteResult = NoteWindowController::WriteResult;
using notes::TextDocument;

struct WriteOutcome {
    std::optional<QString> message;
    std::optional<FileStamp> stamp;
};

/// The path with "." and ".." resolved and every symbolic link on the way followed, also for a file that
/// does not exist yet (its folder is resolved).
QString resolved(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path)));
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

}  // namespace

void NoteWindowController::adoptSavedFile(const TextDocument& saved)
{
    m_binaryOverwriteConfirmed = true;
    m_note.fileURL = saved.fileURL;
    m_note.encoding = saved.encoding;
    m_note.hadBOM = saved.hadBOM;
    refreshTitle();
    m_editor->setSpellChecking(notes::SpellCheckingPolicy::isEnabled(m_settings, saved.fileURL));
    refreshStatusBar();
    if (saved.fileURL)
        Q_EMIT fileAdopted(*saved.fileURL);
}

/// The tail of one write: waits for the tab's previous write, asks the questions that belong before it,
/// writes off the main thread and adopts the result. `promise` carries the failure message to whoever waits
/// for the tab's writes (the tab controller at quit), also when the tab has closed meanwhile.
QCoro::Task<> NoteWindowController::runWrite(QPointer<NoteWindowController> self,
                                             std::optional<QFuture<WriteResult>> previous, bool isSaveAs,
                                             TextDocument document, quint64 revision, SaveCompletion then,
                                             bool needsConfirmation, bool refusesBinary,
                                             std::shared_ptr<QPromise<WriteResult>> promise)
{
    auto finish = [&](WriteResult result) {
        promise->addResult(result);
        promise->finish();
    };
    auto complete = [&](bool saved) {
        if (then)
            then(saved);
    };

    if (previous)
        co_await *previous;

    if (!isSaveAs && self && document.fileURL
        && FileStamp::hasChanged(self->m_diskStamp, FileStamp::read(*document.fileURL))) {
        const DiskChangeAnswer answer = co_await self->askAboutDiskChange();
        if (answer == DiskChangeAnswer::reload) {
            if (self)
                co_await self->reloadFromDisk();
            complete(false);
            finish(std::nullopt);
            co_return;
        }
        if (answer == DiskChangeAnswer::cancel) {
            if (self)
                self->m_diskConflictDeferred = true;
            complete(false);
            finish(std::nullopt);
            co_return;
        }
        if (self)
            self->m_diskConflictDeferred = false;
    }

    if (needsConfirmation) {
        if (!self || refusesBinary) {
            complete(false);
            finish(std::nullopt);
            co_return;
        }
        const bool confirmed = co_await self->confirmsBinaryOverwrite();
        if (!confirmed) {
            complete(false);
            finish(std::nullopt);
            co_return;
        }
    }

    auto job = runIo([document](std::stop_token) {
        if (auto written = notes::TextFile::write(document); !written)
            return WriteOutcome{notes::localizedDescription(written.error()), std::nullopt};
        return WriteOutcome{std::nullopt, document.fileURL ? FileStamp::read(*document.fileURL) : std::nullopt};
    });
    const WriteOutcome outcome = co_await job.future();

    if (!self) {
        finish(outcome.message);
        co_return;
    }
    if (outcome.message) {
        self->present(*outcome.message, QStringLiteral("notes.alert.saveFailed.title"));
        complete(false);
        finish(outcome.message);
        co_return;
    }
    if (isSaveAs)
        self->adoptSavedFile(document);
    self->m_diskStamp = outcome.stamp;
    // The text written is still the tab's when the editor has not changed since it was read, or, for a short text,
    // when it reads the same; a long text is never read again here.
    const NotesTextView* view = self->m_editor->isViewLoaded() ? self->m_editor->textView() : nullptr;
    const bool unchanged =
        view ? view->revision() == revision
                   || (view->utf8Length() <= kSynchronousTextBytes && self->note().text == document.text)
             : self->m_note.text == document.text;
    if (unchanged) {
        self->m_note.isDirty = false;
        if (self->window())
            self->window()->setDocumentEdited(false);
        Q_EMIT self->draftChanged();
        complete(true);
    } else {
        complete(false);
    }
    finish(std::nullopt);
}

void NoteWindowController::saveDocument(SaveCompletion then)
{
    if (!m_note.fileURL) {
        saveDocumentAs(std::move(then));
        return;
    }
    writeToFile(std::nullopt, std::move(then));
}

void NoteWindowController::saveDocumentAs(SaveCompletion then)
{
    if (!window()) {
        if (then)
            then(false);
        return;
    }
    syncStoredNoteText();
    chooseAndSave(QPointer<NoteWindowController>(this), std::move(then));
}

QCoro::Task<> NoteWindowController::chooseAndSave(QPointer<NoteWindowController> self, SaveCompletion then)
{
    const TextDocument& note = self->m_note;
    const bool hasFile = note.fileURL.has_value();
    NoteQuestions::SaveRequest request;
    request.suggestedName =
        hasFile ? QFileInfo(*note.fileURL).fileName()
                : L::string(QStringLiteral("notes.untitled")).arg(self->untitledNumber()) + QStringLiteral(".txt");
    request.preselected = notes::matchingSaveEncoding(note.encoding, note.hadBOM);
    request.hasFile = hasFile;
    request.folder = hasFile ? QFileInfo(*note.fileURL).absolutePath() : QString();
    const auto choice = co_await self->m_services.questions->chooseSaveLocation(self->window(), request);
    if (choice && self)
        self->saveAs(choice->path, choice->option, std::move(then));
    else if (then)
        then(false);
}

QStringList NoteWindowController::otherOpenFiles() const
{
    QStringList files = m_services.openFiles ? m_services.openFiles() : QStringList();
    if (m_note.fileURL)
        files.removeOne(*m_note.fileURL);
    return files;
}

void NoteWindowController::saveAs(const QString& path, std::optional<SaveEncodingOption> option, SaveCompletion then)
{
    const QString target = resolved(path);
    for (const QString& other : otherOpenFiles()) {
        if (resolved(other) == target) {
            present(L::string(QStringLiteral("notes.alert.saveAsOpenElsewhere.body")).arg(QFileInfo(path).fileName()),
                    QStringLiteral("notes.alert.saveFailed.title"));
            if (then)
                then(false);
            return;
        }
    }
    TextDocument document = note();
    if (option) {
        document.encoding = notes::encoding(*option);
        document.hadBOM = notes::hasBOM(*option);
    }
    document.fileURL = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    writeToFile(document, std::move(then));
}

void NoteWindowController::writeToFile(std::optional<TextDocument> saveAs, SaveCompletion then, bool autosave)
{
    std::optional<QFuture<WriteResult>> previous = m_pendingWrite;
    auto promise = std::make_shared<QPromise<WriteResult>>();
    promise->start();
    // Set before the text is read: whoever waits for the tab's writes waits for this one too.
    m_pendingWrite = promise->future();
    auto write = [this, previous = std::move(previous), promise = std::move(promise), then = std::move(then),
                  isSaveAs = saveAs.has_value(),
                  autosave](TextDocument document, quint64 revision, std::optional<bool> looksBinary) mutable {
        // An autosave of a text that looks binary keeps only its draft until the user saves.
        const bool needsConfirmation = needsBinaryConfirmation(document, looksBinary);
        // While the tab is being destroyed the write goes on without it, as one it had started would.
        runWrite(m_destroying ? QPointer<NoteWindowController>() : QPointer<NoteWindowController>(this),
                 std::move(previous), isSaveAs, std::move(document), revision, std::move(then), needsConfirmation,
                 autosave, std::move(promise));
    };
    if (saveAs) {
        write(*saveAs, m_editor->textView()->revision(), std::nullopt);
        return;
    }
    // The tab's own file is written from a text read off the window's thread when it is long.
    withNoteText([this, write = std::move(write)](const QString& text, quint64 revision,
                                                  std::optional<bool> looksBinary) mutable {
        TextDocument document = m_note;
        document.text = text;
        write(std::move(document), revision, looksBinary);
    });
}

}  // namespace qv::notesapp
