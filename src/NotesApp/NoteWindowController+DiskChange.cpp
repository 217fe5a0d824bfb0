#include <memory>

#include <QCoro/QCoroFuture>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/SheetQuestion.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/EncodingDetector.h"
#include "NotesCore/TextFile.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

struct Reloaded {
    notes::TextDocument document;
    std::optional<FileStamp> stamp;
};

/// The question of a tab is asked over its window only while the window is on screen.
bool canAsk(const NoteWindowController& controller)
{
    return controller.window() && controller.window()->isOnScreen();
}

QCoro::Task<DiskChangeAnswer> presentDiskChangeQuestion(QPointer<NoteWindowController> self)
{
    if (self->diskChangeQuestionOverride)
        co_return self->diskChangeQuestionOverride();
    if (!canAsk(*self))
        co_return DiskChangeAnswer::cancel;
    auto* box = new QMessageBox(QMessageBox::Warning, QString(),
                                L::string(QStringLiteral("notes.alert.diskChanged.title")).arg(self->displayName()));
    box->setObjectName(QStringLiteral("notesDiskChangedQuestion"));
    box->setInformativeText(L::string(QStringLiteral("notes.alert.diskChanged.body")));
    QList<QAbstractButton*> buttons{
        box->addButton(L::string(QStringLiteral("notes.alert.diskChanged.reload")), QMessageBox::AcceptRole),
        box->addButton(L::string(QStringLiteral("notes.alert.diskChanged.keepMine")), QMessageBox::DestructiveRole),
        box->addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole),
    };
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
    box->setEscapeButton(buttons[2]);
    const int chosen = co_await SheetQuestion::ask(box, buttons, self->window());
    co_return chosen == 0 ? DiskChangeAnswer::reload : chosen == 1 ? DiskChangeAnswer::keepMine : DiskChangeAnswer::cancel;
}

} // namespace

QCoro::Task<> NoteWindowController::checkDiskOnFocus()
{
    QPointer<NoteWindowController> self(this);
    if (diskQuestion || !storedNote.fileURL)
        co_return;
    if (!FileStamp::hasChanged(diskStamp, FileStamp::read(*storedNote.fileURL)))
        co_return;
    const DiskChangeAnswer answer = co_await askAboutDiskChange();
    if (!self)
        co_return;
    switch (answer) {
    case DiskChangeAnswer::reload:
        co_await reloadFromDisk();
        break;
    case DiskChangeAnswer::keepMine:
        diskStamp = storedNote.fileURL ? FileStamp::read(*storedNote.fileURL) : std::nullopt;
        diskConflictDeferred = false;
        markDirty();
        break;
    case DiskChangeAnswer::cancel:
        // The stamp stays, so the question comes back at the next focus.
        diskConflictDeferred = true;
        break;
    }
}

QCoro::Task<DiskChangeAnswer> NoteWindowController::askAboutDiskChange()
{
    if (diskQuestion) {
        const QFuture<DiskChangeAnswer> shared = *diskQuestion;
        co_return co_await shared;
    }
    QPointer<NoteWindowController> self(this);
    auto promise = std::make_shared<QPromise<DiskChangeAnswer>>();
    promise->start();
    diskQuestion = promise->future();
    const DiskChangeAnswer answer = co_await presentDiskChangeQuestion(self);
    promise->addResult(answer);
    promise->finish();
    if (self)
        diskQuestion.reset();
    co_return answer;
}

QCoro::Task<> NoteWindowController::reloadFromDisk()
{
    if (!storedNote.fileURL)
        co_return;
    QPointer<NoteWindowController> self(this);
    const QString path = *storedNote.fileURL;
    const QUuid draftID = storedNote.draftID;
    auto job = runIo([path, draftID](std::stop_token) -> std::optional<Reloaded> {
        auto read = notes::TextFile::read(path, draftID);
        if (!read)
            return std::nullopt;
        return Reloaded{*read, FileStamp::read(path)};
    });
    const std::optional<Reloaded> result = co_await job.future();
    if (!self)
        co_return;
    if (!result) {
        present(L::string(QStringLiteral("notes.alert.diskChanged.reloadFailed")), QStringLiteral("notes.alert.openFailed.title"));
        co_return;
    }
    storedNote.text = result->document.text;
    storedNote.encoding = result->document.encoding;
    storedNote.lineEnding = result->document.lineEnding;
    storedNote.hadBOM = result->document.hadBOM;
    storedNote.isDirty = false;
    storedNoteTextIsStale = false;
    editor->setText(storedNote.text);
    if (window())
        window()->setDocumentEdited(false);
    diskStamp = result->stamp;
    diskConflictDeferred = false;
    scheduleWordCount();
    refreshStatusBar();
    if (tabs)
        tabs->persistDraft(this);
}

bool NoteWindowController::needsBinaryConfirmation(const notes::TextDocument& document) const
{
    return !binaryOverwriteConfirmed && document.isDirty && document.fileURL && storedNote.fileURL == document.fileURL
           && notes::EncodingDetector::looksBinary(document.text);
}

QCoro::Task<bool> NoteWindowController::confirmsBinaryOverwrite()
{
    if (binaryOverwriteConfirmed)
        co_return true;
    if (binaryOverwriteQuestionOverride) {
        binaryOverwriteConfirmed = binaryOverwriteQuestionOverride();
        co_return binaryOverwriteConfirmed;
    }
    if (!canAsk(*this))
        co_return false;
    QPointer<NoteWindowController> self(this);
    auto* box = new QMessageBox(QMessageBox::Critical, QString(),
                                L::string(QStringLiteral("notes.alert.binaryOverwrite.title")).arg(displayName()));
    box->setObjectName(QStringLiteral("notesBinaryOverwriteQuestion"));
    box->setInformativeText(L::string(QStringLiteral("notes.alert.binaryOverwrite.body")));
    QList<QAbstractButton*> buttons{
        box->addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole),
        box->addButton(L::string(QStringLiteral("notes.alert.binaryOverwrite.confirm")), QMessageBox::DestructiveRole),
    };
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
    box->setEscapeButton(buttons[0]);
    const int chosen = co_await SheetQuestion::ask(box, buttons, window());
    if (!self)
        co_return false;
    binaryOverwriteConfirmed = chosen == 1;
    co_return binaryOverwriteConfirmed;
}

QStringList NoteWindowController::otherOpenFiles() const
{
    if (otherOpenFilesOverride)
        return otherOpenFilesOverride();
    QStringList files;
    if (!tabs)
        return files;
    for (const NoteWindowController* controller : std::as_const(tabs->controllers)) {
        if (controller != this && controller->storedNote.fileURL)
            files << *controller->storedNote.fileURL;
    }
    return files;
}

} // namespace qv::notesapp
