#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>

#include "ImageIO/PaintOpenFailure.h"
#include "PaintApp/BusyTask.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintText/QtPngEncoder.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;
using image::PaintFileError;
using image::PixelImage;

namespace {

/// A picked colour as opaque sRGB; none when it has no sRGB form.
std::optional<RGBA> srgbColor(const std::optional<QColor>& picked)
{
    if (!picked || !picked->isValid())
        return std::nullopt;
    const QColor rgb = picked->toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    const auto channel = [](float component) {
        return std::uint8_t(std::clamp(std::lround(double(component) * 255.0), 0L, 255L));
    };
    return RGBA{channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()), 255};
}

}  // namespace

void PaintWindowController::editColors()
{
    if (m_isBusy || !m_window)
        return;
    setBusy(true);
    (void)editColorsFlow(QPointer(this));
}

QCoro::Task<> PaintWindowController::editColorsFlow(QPointer<PaintWindowController> self)
{
    const ColorWell well = self->m_activeWell;
    const ToolContext& context = self->m_document->context();
    const RGBA initial = well == ColorWell::primary ? context.primary : context.secondary;
    const auto addCustom = [self](RGBA color) -> QList<RGBA> {
        if (!self)
            return {};
        CustomPalette palette = self->m_customPalette;
        palette.add(color);
        self->setCustomPalette(palette);
        return self->m_customPalette.colors();
    };
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    const std::optional<RGBA> chosen =
        questions
            ? co_await questions->editColor(self->questionHost(), initial, self->m_customPalette.colors(), addCustom)
            : std::nullopt;
    if (!self)
        co_return;
    self->setBusy(false);
    if (!chosen)
        co_return;
    (void)addCustom(*chosen);
    self->setColor(*chosen, well);
}

void PaintWindowController::refreshPasteboard()
{
    if (m_pasteboard)
        m_pasteboard->inspect();
    updatePasteboardHasImage();
}

bool PaintWindowController::copySelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const painttext::QtPngEncoder encoder;
    std::optional<QByteArray> png = m_document->selectionPngData(encoder);
    if (!png)
        return false;
    // One PNG item: the straight alpha of the pixels travels exactly, and no other image type is offered.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), *png);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return true;
}

void PaintWindowController::paintCopy()
{
    if (m_isBusy)
        return;
    (void)copySelection();
    refreshPasteboard();
}

void PaintWindowController::paintCut()
{
    if (m_isBusy)
        return;
    if (copySelection())
        m_document->deleteSelection();
    refreshPasteboard();
}

void PaintWindowController::paintPaste()
{
    refreshPasteboard();
    if (m_isBusy || !m_pasteboard)
        return;
    (void)pasteFlow(QPointer(this), beginBusyOperation());
}

QCoro::Task<> PaintWindowController::pasteFlow(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task)
{
    // Read afresh on the reader's thread, bounded by its time-outs, while the window goes on.
    self->showProgress(false);
    const std::shared_ptr<PaintPasteboard> pasteboard = self->m_pasteboard;
    const PaintPasteboard::Contents contents = co_await pasteboard->readForPaste();
    if (!self)
        co_return;
    std::optional<Expected<PixelImage, PaintFileError>> read;
    bool fromFile = false;
    if (!task->isCancelled() && contents.source == PaintRules::PasteSource::bitmap && contents.bitmap) {
        self->commitText(false);
        read = co_await self->decodeImage(*contents.bitmap);
    } else if (!task->isCancelled() && contents.source == PaintRules::PasteSource::file) {
        const auto image = std::find_if(contents.fileUrls.begin(), contents.fileUrls.end(), [](const QUrl& url) {
            return imageFormatForExtension(QFileInfo(url.toLocalFile()).suffix()).has_value();
        });
        if (image != contents.fileUrls.end()) {
            self->commitText(false);
            fromFile = true;
            read = co_await self->readImage(image->toLocalFile());
        }
    }
    if (!self)
        co_return;
    if (read && !task->isCancelled()) {
        if (*read)
            co_await self->pasteAtVisibleOrigin(std::move(**read));
        else if (fromFile)
            co_await self->showError(image::PaintOpenFailure::message(read->error(), std::nullopt, L::locale()));
        // Clipboard data that does not decode is dropped without a word.
    }
    if (self)
        self->endBusyOperation(task);
}

void PaintWindowController::pasteFrom()
{
    if (m_isBusy)
        return;
    (void)pasteFromFlow(QPointer(this), beginBusyOperation());
}

QCoro::Task<> PaintWindowController::pasteFromFlow(QPointer<PaintWindowController> self, std::shared_ptr<BusyTask> task)
{
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    // Not a conditional expression: GCC 12 destroys a co_await result inside one twice.
    std::optional<QString> chosen;
    if (questions)
        chosen = co_await questions->chooseFileToOpen(self->m_window.get());
    if (!self)
        co_return;
    if (chosen && !task->isCancelled()) {
        const Expected<PixelImage, PaintFileError> read = co_await self->readImage(*chosen);
        if (!self)
            co_return;
        if (!task->isCancelled()) {
            if (read)
                co_await self->pasteAtVisibleOrigin(std::move(*read));
            else
                co_await self->showError(image::PaintOpenFailure::message(read.error(), std::nullopt, L::locale()));
        }
    }
    if (self)
        self->endBusyOperation(task);
}

QCoro::Task<> PaintWindowController::pasteAtVisibleOrigin(PixelImage image)
{
    if (m_document->paste(image, visibleOrigin()) != PasteResult::tooLarge) {
        refreshState();
        co_return;
    }
    co_await showError(L::string(QStringLiteral("paint.alert.sizeOutOfRange")), sizeOutOfRangeMessage());
}

void PaintWindowController::sampleScreenColor(ColorWell well)
{
    if (m_isBusy || m_isSamplingScreen)
        return;
    (void)sampleScreen(QPointer(this), [well](PaintWindowController& c, RGBA color) { c.setColor(color, well); });
}

void PaintWindowController::sampleScreenForEyedropper(bool secondary)
{
    if (m_isBusy || m_isSamplingScreen)
        return;
    Q_EMIT screenSampleStarted(secondary);
    (void)sampleScreen(QPointer(this), [secondary](PaintWindowController& c, RGBA color) {
        c.m_document->screenColorPicked(color, secondary);
    });
}

QCoro::Task<> PaintWindowController::sampleScreen(QPointer<PaintWindowController> self,
                                                  std::function<void(PaintWindowController&, RGBA)> apply)
{
    self->m_isSamplingScreen = true;
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    std::optional<QColor> picked;
    if (questions)
        picked = co_await questions->sampleScreenColor(self->questionHost());
    // A window closed meanwhile ignores a late pick.
    if (!self)
        co_return;
    self->m_isSamplingScreen = false;
    if (const std::optional<RGBA> color = srgbColor(picked))
        apply(*self, *color);
}

}  // namespace qv::paintapp
