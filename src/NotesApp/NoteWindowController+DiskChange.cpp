#include <memory>

#include <QCoro/QCoroFuture>
#include <QPromise>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesCore/EncodingDetector.h"
#include "NotesCore/TextFile.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::notesapp {

namespace {

struct Reloaded {
    notes::TextDocument document;
    std::optional<FileStamp> stamp;
};

}  // namespace

QCoro::Task<> NoteWindowController::checkDiskOnFocus()
{
    QPointer<NoteWindowController> self(this);
    if (m_diskQuestion || m_reloading || !m_note.fileURL)
        co_return;
    if (!FileStamp::hasChanged(m_diskStamp, FileStamp::read(*m_note.fileURL)))
        co_return;
    const DiskChangeAnswer answer = co_await askAboutDiskChange();
    if (!self)
        co_return;
    switch (answer) {
    case DiskChangeAnswer::reload:
        co_await reloadFromDisk();
        break;
    case DiskChangeAnswer::keepMine:
        m_diskStamp = m_note.fileURL ? FileStamp::read(*m_note.fileURL) : std::nullopt;
        m_diskConflictDeferred = false;
        markDirty();
        break;
    case DiskChangeAnswer::cancel:
        // The stamp stays, so the question comes back at the next focus.
        m_diskConflictDeferred = true;
        break;
    }
}

QCoro::Task<DiskChangeAnswer> NoteWindowController::askAboutDiskChange()
{
    if (m_diskQuestion) {
        const QFuture<DiskChangeAnswer> shared = *m_diskQuestion;
        co_return co_await shared;
    }
    QPointer<NoteWindowController> self(this);
    auto promise = std::make_shared<QPromise<DiskChangeAnswer>>();
    promise->start();
    m_diskQuestion = promise->future();
    const DiskChangeAnswer answer = co_await m_services.questions->askAboutDiskChange(m_window, displayName());
    promise->addResult(answer);
    promise->finish();
    if (self)
        m_diskQuestion.reset();
    co_return answer;
}

QCoro::Task<> NoteWindowController::reloadFromDisk()
{
    if (!m_note.fileURL)
        co_return;
    QPointer<NoteWindowController> self(this);
    const QString path = *m_note.fileURL;
    const QUuid draftID = m_note.draftID;
    auto job = runIo([path, draftID](std::stop_token) -> std::optional<Reloaded> {
        auto read = notes::TextFile::read(path, draftID);
        if (!read)
            return std::nullopt;
        return Reloaded{*read, FileStamp::read(path)};
    });
    m_reloading = true;
    const std::optional<Reloaded> result = co_await job.future();
    if (!self)
        co_return;
    m_reloading = false;
    if (!result) {
        present(L::string(QStringLiteral("notes.alert.diskChanged.reloadFailed")),
                QStringLiteral("notes.alert.openFailed.title"));
        co_return;
    }
    m_note.text = result->document.text;
    m_note.encoding = result->document.encoding;
    m_note.lineEnding = result->document.lineEnding;
    m_note.hadBOM = result->document.hadBOM;
    m_note.isDirty = false;
    m_noteTextIsStale = false;
    m_editor->setText(m_note.text);
    if (window())
        window()->setDocumentEdited(false);
    m_diskStamp = result->stamp;
    m_diskConflictDeferred = false;
    scheduleWordCount();
    refreshStatusBar();
    Q_EMIT draftChanged();
}

bool NoteWindowController::needsBinaryConfirmation(const notes::TextDocument& document,
                                                   std::optional<bool> looksBinary) const
{
    return !m_binaryOverwriteConfirmed && document.isDirty && document.fileURL && m_note.fileURL == document.fileURL
           && (looksBinary ? *looksBinary : notes::EncodingDetector::looksBinary(document.text));
}

QCoro::Task<bool> NoteWindowController::confirmsBinaryOverwrite()
{
    if (m_binaryOverwriteConfirmed)
        co_return true;
    QPointer<NoteWindowController> self(this);
    const bool confirmed = co_await m_services.questions->confirmBinaryOverwrite(m_window, displayName());
    if (!self)
        co_return false;
    m_binaryOverwriteConfirmed = confirmed;
    co_return confirmed;
}

}  // namespace qv::notesapp
