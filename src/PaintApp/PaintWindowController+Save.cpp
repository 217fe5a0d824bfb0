#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>

#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/PaintImageIO.h"
#include "PaintApp/BusyTask.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/ShownFileName.h"
#include "PaintApp/TransparencyScan.h"
#include "PaintCore/PaintRules.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;
using image::ImageFormatSupport;
using image::PaintFile;
using image::PaintFileError;
using image::PixelImage;

namespace {

using L::text;

constexpr double saveQuality = 0.9;

bool sameFile(const QUrl& a, const QUrl& b)
{
    return QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
}

}  // namespace

void PaintWindowController::paintSave()
{
    if (m_isBusy)
        return;
    (void)runSave(QPointer(this), beginBusyOperation(), std::nullopt);
}

void PaintWindowController::paintSaveAs()
{
    if (m_isBusy)
        return;
    (void)saveAsAfterPanel(QPointer(this), std::nullopt);
}

void PaintWindowController::saveAsFormat(ImageFormat format)
{
    if (m_isBusy)
        return;
    (void)saveAsAfterPanel(QPointer(this), format);
}

void PaintWindowController::save(SaveDestination destination)
{
    if (m_isBusy)
        return;
    (void)runSave(QPointer(this), beginBusyOperation(), std::move(destination));
}

QCoro::Task<> PaintWindowController::saveAsAfterPanel(QPointer<PaintWindowController> self,
                                                      std::optional<ImageFormat> fixedFormat)
{
    // The panel runs before the window turns busy.
    const std::optional<SaveDestination> destination = co_await self->askForDestination(fixedFormat);
    if (self && destination)
        self->save(*destination);
}

QCoro::Task<> PaintWindowController::runSave(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task,
                                             std::optional<SaveDestination> destination)
{
    if (destination)
        (void)co_await self->performSave(*destination);
    else
        (void)co_await self->saveDocument();
    if (self)
        self->endBusyOperation(task);
}

QCoro::Task<bool> PaintWindowController::saveDocument()
{
    QPointer self(this);
    std::optional<SaveDestination> destination;
    if (const std::optional<QUrl>& url = m_document->fileUrl())
        destination = SaveDestination{*url, m_document->format()};
    else
        destination = co_await askForDestination(std::nullopt);
    if (!self || !destination)
        co_return false;
    co_return co_await self->performSave(*destination);
}

QCoro::Task<std::optional<PaintWindowController::SaveDestination>>
PaintWindowController::askForDestination(std::optional<ImageFormat> fixedFormat)
{
    QPointer self(this);
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!questions)
        co_return std::nullopt;
    PaintWindowQuestions::SavePanel panel;
    if (fixedFormat) {
        panel.formats = {*fixedFormat};
        panel.selected = *fixedFormat;
    } else {
        for (ImageFormat format : qv::allCases<ImageFormat>())
            if (ImageFormatSupport::canWrite(format))
                panel.formats.append(format);
        panel.selected =
            ImageFormatSupport::canWrite(m_settings.defaultFormat) ? m_settings.defaultFormat : ImageFormat::png;
        if (const std::optional<QUrl>& url = m_document->fileUrl())
            if (const auto own = ImageFormatSupport::fromPath(url->toLocalFile());
                own && ImageFormatSupport::canWrite(*own))
                panel.selected = *own;
    }
    QString name;
    if (const std::optional<QUrl>& url = m_document->fileUrl()) {
        const QFileInfo file(url->toLocalFile());
        name = file.fileName();
        panel.folder = file.absolutePath();
    } else {
        name = text("paint.untitled") + u'.' + ImageFormatSupport::fileExtension(panel.selected);
    }
    panel.name = fixedFormat ? ImageFormatSupport::fileName(*fixedFormat, name) : name;

    const std::optional<PaintWindowQuestions::SaveChoice> choice =
        co_await questions->chooseSaveDestination(m_window.get(), panel);
    if (!self || !choice || choice->path.isEmpty())
        co_return std::nullopt;
    // The name fits the format that will be written: a fixed format's extension, or the chosen type's when the
    // typed name names no image format.
    const QFileInfo confirmed(choice->path);
    QString fitted = choice->path;
    ImageFormat format = choice->selected;
    if (fixedFormat) {
        fitted = confirmed.dir().filePath(ImageFormatSupport::fileName(*fixedFormat, confirmed.fileName()));
        format = *fixedFormat;
    } else if (const auto named = ImageFormatSupport::fromPath(choice->path)) {
        format = *named;
    } else {
        fitted = choice->path + u'.' + ImageFormatSupport::fileExtension(choice->selected);
    }
    // The panel asked about replacing the confirmed name only.
    if (fitted != choice->path && QFileInfo::exists(fitted)) {
        const bool replace = co_await self->confirm(
            text("paint.alert.replaceFitted").arg(ShownFileName::text(QFileInfo(fitted).fileName())),
            text("paint.alert.replaceFittedMessage"));
        if (!self || !replace)
            co_return std::nullopt;
    }
    co_return SaveDestination{QUrl::fromLocalFile(fitted), format};
}

QCoro::Task<bool> PaintWindowController::hasTransparency()
{
    const Canvas& canvas = m_document->canvas();
    if (canvas.width() * canvas.height() <= TransparencyScan::offThreadPixelCount)
        co_return canvas.withUnsafePixelBytes(
            [](std::span<const std::uint8_t> bytes) { return TransparencyScan::hasTransparency(bytes); });
    auto scan = runIo([shared = m_document->sharedCanvas()](std::stop_token) {
        return shared->withUnsafePixelBytes(
            [](std::span<const std::uint8_t> bytes) { return TransparencyScan::hasTransparency(bytes); });
    });
    co_return co_await scan.future();
}

QCoro::Task<bool> PaintWindowController::performSave(SaveDestination destination)
{
    QPointer self(this);
    // A close question that gives up the running save drops its result.
    const std::shared_ptr<BusyTask> task = m_busyTask;
    const auto givenUp = [&] { return !self || (task && task->isCancelled()); };
    const auto refuse = [&] {
        if (self)
            ++self->m_failedSaveCount;
    };

    commitText(false);
    m_document->closePending();
    m_document->stampFloating();

    if (!ImageFormatSupport::canWrite(destination.format)) {
        refuse();
        co_await showError(text("paint.alert.formatNotWritable"));
        co_return false;
    }
    if (destination.format == ImageFormat::jpeg || destination.format == ImageFormat::bmp) {
        const bool transparent = co_await hasTransparency();
        if (givenUp())
            co_return false;
        if (transparent
            && !co_await self->confirm(text("paint.alert.transparencyLost"),
                                       text("paint.alert.transparencyLostMessage"))) {
            refuse();
            co_return false;
        }
    }
    if (!self)
        co_return false;
    const std::optional<QUrl> ownFile = self->m_document->fileUrl();
    const bool ontoOwnFile = ownFile && sameFile(*ownFile, destination.url);
    if (ontoOwnFile) {
        auto counting = runIo(
            [path = destination.url.toLocalFile()](std::stop_token) { return image::PaintImageIO::frameCount(path); });
        const int frames = co_await counting.future();
        if (givenUp())
            co_return false;
        if (frames >= 2
            && !co_await self->confirm(text("paint.alert.framesLost"),
                                       L::count("paint.alert.framesLostMessage", frames))) {
            refuse();
            co_return false;
        }
        if (!self)
            co_return false;
        if (self->fileChangedOnDisk()) {
            switch (co_await self->askAboutDiskChange()) {
            case DiskChangeAnswer::reload:
                if (self) {
                    // Named: the compiler destroys a temporary made inside a co_await operand twice.
                    const std::shared_ptr<BusyTask> reloading = task ? task : std::make_shared<BusyTask>();
                    co_await self->load(*ownFile, reloading);
                }
                co_return false;
            case DiskChangeAnswer::keepMine:
                break;
            case DiskChangeAnswer::cancel:
                refuse();
                co_return false;
            }
        }
    }
    if (givenUp())
        co_return false;

    PaintDocument& document = *self->m_document;
    const qint64 generation = document.generation();
    struct Written {
        Expected<void, PaintFileError> result;
        std::optional<FileStamp> stamp;
    };
    self->showProgress(false);
    // Not stopped with the operation: only its result is dropped.
    // The writer reads the shared canvas itself; its one copy, encoded in place, is made on the I/O pool.
    auto writing = runIo([canvas = document.sharedCanvas(), metadata = document.sourceMetadata(),
                          path = destination.url.toLocalFile(), format = destination.format](std::stop_token) {
        Written written{PaintFile::write(PixelImage::snapshot(*canvas), path, format, saveQuality, metadata),
                        std::nullopt};
        if (written.result)
            written.stamp = FileStamp::read(path);
        return written;
    });
    const Written written = co_await writing.future();
    if (!self)
        co_return false;
    self->hideProgress();
    if (givenUp())
        co_return false;
    if (!written.result) {
        refuse();
        co_await self->showError(text("paint.alert.saveFailed"));
        co_return false;
    }
    PaintDocument& saved = *self->m_document;
    saved.setFile(destination.url, destination.format);
    self->m_diskStamp = written.stamp;
    if (PaintRules::saveLeavesClean(generation, saved.generation()))
        saved.clearDirty();
    self->recordRecent(destination.url.toLocalFile());
    self->refreshState();
    co_return true;
}

}  // namespace qv::paintapp
