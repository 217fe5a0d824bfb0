#include <memory>

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPromise>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/TextFileError.h"
#include "NotesCore/TextFileTypes.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

using notes::SaveEncodingOption;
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

void adoptSavedFile(NoteWindowController& controller, const TextDocument& saved)
{
    controller.binaryOverwriteConfirmed = true;
    controller.storedNote.fileURL = saved.fileURL;
    controller.storedNote.encoding = saved.encoding;
    controller.storedNote.hadBOM = saved.hadBOM;
    controller.refreshTitle();
    controller.editor->setSpellChecking(notes::SpellCheckingPolicy::isEnabled(controller.settings, saved.fileURL));
    controller.refreshStatusBar();
    if (saved.fileURL && controller.tabs && controller.tabs->onFileAdopted)
        controller.tabs->onFileAdopted(*saved.fileURL);
}

/// The tail of one write: waits for the tab's previous write, asks the questions that belong before it,
/// writes off the main thread and adopts the result. `promise` carries the failure message to whoever waits
/// for the tab's writes (the tab controller at quit), also when the tab has closed meanwhile.
QCoro::Task<> runWrite(QPointer<NoteWindowController> self, std::optional<QFuture<NoteWindowController::WriteResult>> previous,
                       bool isSaveAs, TextDocument document, NoteWindowController::SaveCompletion then,
                       bool needsConfirmation, std::shared_ptr<QPromise<NoteWindowController::WriteResult>> promise)
{
    auto finish = [&](NoteWindowController::WriteResult result) {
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
        && FileStamp::hasChanged(self->diskStamp, FileStamp::read(*document.fileURL))) {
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
                self->diskConflictDeferred = true;
            complete(false);
            finish(std::nullopt);
            co_return;
        }
        if (self)
            self->diskConflictDeferred = false;
    }

    if (needsConfirmation) {
        if (!self) {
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
        adoptSavedFile(*self, document);
    self->diskStamp = outcome.stamp;
    if (self->note().text == document.text) {
        self->storedNote.isDirty = false;
        if (self->window())
            self->window()->setDocumentEdited(false);
        if (self->tabs)
            self->tabs->persistDraft(self);
        complete(true);
    } else {
        complete(false);
    }
    finish(std::nullopt);
}

} // namespace

void NoteWindowController::saveDocument(SaveCompletion then)
{
    syncStoredNoteText();
    if (!storedNote.fileURL) {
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
    const bool hasFile = storedNote.fileURL.has_value();
    const QString suggested = hasFile ? QFileInfo(*storedNote.fileURL).fileName()
                                      : L::string(QStringLiteral("notes.untitled")).arg(untitledNumber()) + QStringLiteral(".txt");
    const SaveEncodingOption preselected = notes::matchingSaveEncoding(storedNote.encoding, storedNote.hadBOM);

    if (savePanelOverride) {
        if (const auto choice = savePanelOverride(suggested, preselected))
            saveAs(choice->path, choice->option, std::move(then));
        else if (then)
            then(false);
        return;
    }

    auto* dialog = new QFileDialog(window()->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("notesSavePanel"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const QMimeType& type : notes::TextFileTypes::savePanelTypes(hasFile))
        filters << type.name();
    if (!filters.isEmpty()) {
        // Other types stay allowed.
        filters << QStringLiteral("application/octet-stream");
        dialog->setMimeTypeFilters(filters);
    }
    dialog->setDirectory(hasFile ? QFileInfo(*storedNote.fileURL).absolutePath() : QDir::homePath());
    dialog->selectFile(suggested);

    auto* label = new QLabel(L::string(QStringLiteral("notes.saveEncoding.label")), dialog);
    auto* encodings = new QComboBox(dialog);
    encodings->setObjectName(QStringLiteral("notesSaveEncoding"));
    encodings->setAccessibleName(L::string(QStringLiteral("notes.saveEncoding.label")));
    encodings->setMinimumWidth(200);
    for (SaveEncodingOption option : allCases<SaveEncodingOption>())
        encodings->addItem(L::string(notes::localizationKey(option)), rawString(option));
    encodings->setCurrentIndex(encodings->findData(rawString(preselected)));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(encodings, row, 1);
    }

    QPointer<NoteWindowController> self(this);
    connect(dialog, &QFileDialog::finished, this, [self, dialog, encodings, then = std::move(then)](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty() || !self) {
            if (then)
                then(false);
            return;
        }
        const auto option = enumFromString<SaveEncodingOption>(encodings->currentData().toString());
        self->saveAs(chosen.first(), option, then);
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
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

void NoteWindowController::writeToFile(std::optional<TextDocument> saveAs, SaveCompletion then)
{
    const TextDocument document = saveAs ? *saveAs : note();
    const bool needsConfirmation = needsBinaryConfirmation(document);
    std::optional<QFuture<WriteResult>> previous = pendingWrite;
    auto promise = std::make_shared<QPromise<WriteResult>>();
    promise->start();
    pendingWrite = promise->future();
    runWrite(QPointer<NoteWindowController>(this), std::move(previous), saveAs.has_value(), document, std::move(then),
             needsConfirmation, std::move(promise));
}

} // namespace qv::notesapp
