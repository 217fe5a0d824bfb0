#include <unistd.h>

#include <QAction>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QLocale>
#include <QMenu>

#include "ImageFormats/ImageFormatSupport.h"
#include "ImageIO/PaintImageIO.h"
#include "ImageIO/PaintOpenFailure.h"
#include "PaintApp/BusyTask.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/OpeningReadAhead.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintMenuItem.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/ShownFileName.h"
#include "PaintCore/Canvas.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;
using image::PaintFile;
using image::PaintFileError;
using image::PixelImage;

namespace {

/// A home folder path shown with a tilde.
QString abbreviated(const QString& path)
{
    const QString home = QDir::homePath();
    if (!home.isEmpty() && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

}  // namespace

std::shared_ptr<BusyTask> PaintWindowController::beginBusyOperation()
{
    setBusy(true);
    m_busyTask = std::make_shared<BusyTask>();
    return m_busyTask;
}

void PaintWindowController::endBusyOperation(const std::shared_ptr<BusyTask>& task)
{
    if (m_busyTask == task)
        m_busyTask.reset();
    // A close question open meanwhile keeps the window busy; it clears the state itself.
    if (!m_isAskingBeforeClosing)
        setBusy(false);
    hideProgress();
    task->finish();
}

void PaintWindowController::newImage()
{
    if (m_isBusy)
        return;
    setBusy(true);
    (void)newImageAfterQuestion(QPointer(this));
}

QCoro::Task<> PaintWindowController::newImageAfterQuestion(QPointer<PaintWindowController> self)
{
    const bool replace = co_await self->confirmDiscardingChanges();
    if (!self)
        co_return;
    if (replace) {
        const PaintSettings& s = self->m_settings;
        self->adopt(std::make_unique<PaintDocument>(Canvas(s.newWidth, s.newHeight, RGBA::white), s.undoLevels,
                                                    self->m_document->textRenderer()));
    }
    self->setBusy(false);
}

void PaintWindowController::openWithPanel()
{
    if (m_isBusy)
        return;
    (void)openChosenFile(QPointer(this), beginBusyOperation());
}

QCoro::Task<> PaintWindowController::openChosenFile(QPointer<PaintWindowController> self,
                                                    std::shared_ptr<BusyTask> task)
{
    if (co_await self->confirmDiscardingChanges() && self && !task->isCancelled()) {
        const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
        // Not a conditional expression: GCC 12 destroys a co_await result inside one twice.
        std::optional<QString> chosen;
        if (questions)
            chosen = co_await questions->chooseFileToOpen(self->m_window.get());
        if (self && chosen && !task->isCancelled())
            co_await self->load(QUrl::fromLocalFile(*chosen), task);
    }
    if (self)
        self->endBusyOperation(task);
}

QCoro::Task<> PaintWindowController::open(QUrl url)
{
    // A request while busy is dropped without a word.
    if (m_isBusy)
        co_return;
    QPointer self(this);
    std::shared_ptr<BusyTask> task = beginBusyOperation();
    if (co_await confirmDiscardingChanges() && self && !task->isCancelled())
        co_await self->load(url, task);
    if (self)
        self->endBusyOperation(task);
}

QCoro::Task<> PaintWindowController::load(QUrl url, std::shared_ptr<BusyTask> task)
{
    QPointer self(this);
    const QString path = url.toLocalFile();
    m_isOpeningImage = true;
    showProgress(false);
    // Not stopped with the operation: a cancelled wait drops the result instead. The picture travels by pointer
    // (an awaited future hands out a copy of its value), as the canvas it becomes, made here rather than on the
    // window's thread; the view draws from that very canvas. A file read ahead at launch is taken as it is.
    std::shared_ptr<OpeningReadAhead> ahead = std::exchange(m_readAhead, nullptr);
    if (ahead && ahead->path() != path)
        ahead.reset();
    auto job = runIo([path, read = m_documentReader, ahead = std::move(ahead)](std::stop_token) {
        std::shared_ptr<OpenedFile> opened = ahead ? ahead->take() : nullptr;
        return opened ? opened : OpenedFile::read(path, read);
    });
    const std::shared_ptr<OpenedFile> loaded = co_await job.future();
    if (!self)
        co_return;
    self->hideProgress();
    if (task->isCancelled()) {
        self->m_isOpeningImage = false;
        co_return;
    }
    if (loaded->error) {
        self->m_isOpeningImage = false;
        co_await self->showError(image::PaintOpenFailure::message(*loaded->error, std::nullopt, L::locale()));
        co_return;
    }
    self->adoptOpened(url, *loaded);
    self->m_isOpeningImage = false;
}

void PaintWindowController::adoptOpened(const QUrl& url, OpenedFile& opened)
{
    const QString path = url.toLocalFile();
    const std::optional<ImageFormat> format = image::ImageFormatSupport::fromPath(path);
    auto document =
        std::make_unique<PaintDocument>(std::move(*opened.canvas), m_settings.undoLevels, m_document->textRenderer());
    document->setFile(url, format.value_or(ImageFormat::png));
    document->setSourceMetadata(std::move(opened.metadata));
    document->clearDirty();
    adopt(std::move(document));
    m_diskStamp = opened.stamp;
    recordRecent(path);
}

QCoro::Task<Expected<PixelImage, PaintFileError>> PaintWindowController::readImage(QString path)
{
    QPointer self(this);
    showProgress(false);
    auto job = runIo([path](std::stop_token) { return PaintFile::readImage(path); });
    Expected<PixelImage, PaintFileError> result = co_await job.future();
    if (self)
        self->hideProgress();
    co_return result;
}

QCoro::Task<Expected<PixelImage, PaintFileError>> PaintWindowController::decodeImage(QByteArray bytes)
{
    QPointer self(this);
    showProgress(false);
    auto job = runIo([bytes](std::stop_token) -> Expected<PixelImage, PaintFileError> {
        auto decoded = image::PaintImageIO::decode(bytes);
        if (!decoded)
            return std::unexpected(PaintFileError(decoded.error()));
        return std::move(*decoded);
    });
    Expected<PixelImage, PaintFileError> result = co_await job.future();
    if (self)
        self->hideProgress();
    co_return result;
}

QCoro::Task<Expected<PixelImage, PaintFileError>>
PaintWindowController::receivePromise(std::shared_ptr<FilePromiseReceiver> receiver)
{
    QPointer self(this);
    showProgress(false);
    const std::optional<QString> path = co_await DroppedImageSource::receive(std::move(receiver), m_promiseDeadline);
    if (!path) {
        if (self)
            self->hideProgress();
        co_return std::unexpected(PaintFileError(image::ImageIOError::corrupt()));
    }
    // The folder goes once the pixels are in memory, whether or not anyone still waits for them.
    auto job = runIo([file = *path](std::stop_token) {
        Expected<PixelImage, PaintFileError> image = PaintFile::readImage(file);
        DroppedImageSource::discard(file);
        return image;
    });
    Expected<PixelImage, PaintFileError> result = co_await job.future();
    if (self)
        self->hideProgress();
    co_return result;
}

void PaintWindowController::populateRecentFilesMenu(QMenu* menu)
{
    menu->clear();
    const QList<QUrl> urls = m_recentFiles.urls();
    const QStringList titles = m_recentFiles.menuTitles();
    for (qsizetype i = 0; i < urls.size() && i < titles.size(); ++i) {
        QAction* item = menu->addAction(ShownFileName::menuItem(titles[i]));
        item->setObjectName(QStringLiteral("paint.recentFile"));
        item->setData(urls[i]);
        item->setToolTip(ShownFileName::text(abbreviated(urls[i].toLocalFile())));
        item->setEnabled(!m_isBusy);
        connect(item, &QAction::triggered, this, [this, item] { openRecentFile(item); });
    }
    if (!urls.isEmpty())
        menu->addSeparator();
    QAction* clear = PaintMenuItem::addCommand(menu, PaintCommand::clearRecentFiles,
                                               L::string(titleKey(PaintCommand::clearRecentFiles)));
    clear->setEnabled(isEnabled(PaintCommand::clearRecentFiles, commandState()));
    connect(clear, &QAction::triggered, this, [this, clear] { performCommand(clear); });
}

void PaintWindowController::openRecentFile(const QAction* item)
{
    if (!item || item->data().typeId() != QMetaType::QUrl || m_isBusy)
        return;
    const QUrl url = item->data().toUrl();
    // By the name's own bytes: asked with the text, Qt looks for its UTF-8 spelling and misses a name that is not.
    if (::access(FileNameCodec::encode(url.toLocalFile()).constData(), F_OK) == 0) {
        (void)open(url);
        return;
    }
    m_recentFiles.remove(url.toLocalFile());
    refreshState();
    Q_EMIT recentFilesChanged(m_recentFiles);
    (void)showError(L::string(QStringLiteral("paint.alert.recentMissing")));
}

void PaintWindowController::clearRecentFiles()
{
    m_recentFiles.clear();
    refreshState();
    Q_EMIT recentFilesChanged(m_recentFiles);
}

void PaintWindowController::recordRecent(const QString& path)
{
    m_recentFiles.record(path);
    refreshState();
    // Reported even when nothing moved: the owner stores what it is told.
    Q_EMIT recentFilesChanged(m_recentFiles);
}

}  // namespace qv::paintapp

namespace qv::paintapp {

void PaintWindowController::handleDrop(const DroppedImageSource& source)
{
    if (!m_isBusy)
        commitText(false);
    const PaintRules::DropAction action = PaintRules::dropAction(source.imageFormat(), m_document->isDirty(),
                                                                 m_document->fileUrl().has_value(), m_isBusy);
    if (action == PaintRules::DropAction::reject)
        return;
    (void)takeDrop(QPointer(this), source, action, beginBusyOperation());
}

QCoro::Task<> PaintWindowController::takeDrop(QPointer<PaintWindowController> self, DroppedImageSource source,
                                              PaintRules::DropAction action, std::shared_ptr<BusyTask> task)
{
    const bool opening = action == PaintRules::DropAction::open;
    std::optional<Expected<PixelImage, PaintFileError>> read;
    if (const auto* file = std::get_if<DroppedImageSource::File>(&source.payload)) {
        if (opening)
            co_await self->load(QUrl::fromLocalFile(file->path), task);
        else
            read = co_await self->readImage(file->path);
    } else {
        self->m_isOpeningImage = opening;
        if (const auto* data = std::get_if<DroppedImageSource::Data>(&source.payload))
            read = co_await self->decodeImage(data->bytes);
        else
            read = co_await self->receivePromise(std::get<DroppedImageSource::Promise>(source.payload).receiver);
        if (self)
            self->m_isOpeningImage = false;
    }
    if (!self)
        co_return;
    if (read && !task->isCancelled()) {
        if (!*read) {
            co_await self->showError(image::PaintOpenFailure::message(read->error(), std::nullopt, L::locale()));
        } else if (opening) {
            auto document = std::make_unique<PaintDocument>((*read)->makeCanvas(), self->m_settings.undoLevels,
                                                            self->m_document->textRenderer());
            // Never saved anywhere: closing asks about it.
            document->markAsChanged();
            self->adopt(std::move(document));
        } else {
            co_await self->pasteAtVisibleOrigin(std::move(**read));
        }
    }
    if (self)
        self->endBusyOperation(task);
}

}  // namespace qv::paintapp
