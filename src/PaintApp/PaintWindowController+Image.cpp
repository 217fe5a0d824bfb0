#include <QCoro/QCoroTask>
#include <QLocale>

#include "PaintApp/BusyTask.h"
#include "PaintApp/CanvasView.h"
#include "PaintApp/ImagePropertiesSheet.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/SizeDialog.h"
#include "PaintCore/PaintRules.h"
#include "PaintCore/Transforms.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

using L::text;

}  // namespace

QString PaintWindowController::sizeOutOfRangeMessage()
{
    const QLocale locale = L::locale();
    return text("paint.alert.sizeOutOfRangeMessage")
        .arg(locale.toString(1), locale.toString(PixelSize::maxSide), locale.toString(PixelSize::maxArea / 1'000'000));
}

void PaintWindowController::crop()
{
    if (m_isBusy)
        return;
    commitText(false);
    m_document->closePending();
    (void)m_document->cropToSelection();
    refreshState();
}

void PaintWindowController::resizeImage()
{
    if (m_isBusy)
        return;
    (void)resizeAfterAsking(QPointer(this), true);
}

void PaintWindowController::resizeCanvas()
{
    if (m_isBusy)
        return;
    (void)resizeAfterAsking(QPointer(this), false);
}

QCoro::Task<> PaintWindowController::resizeAfterAsking(QPointer<PaintWindowController> self, bool scaling)
{
    const std::optional<SizeChoice> choice = co_await self->askForSize(
        text(scaling ? "paint.dialog.resizeImageTitle" : "paint.dialog.resizeCanvasTitle"), scaling);
    if (!self || !choice || self->m_isBusy)
        co_return;
    const PixelSize size = choice->size;
    if (scaling) {
        const bool smooth = choice->smooth;
        self->run(QStringLiteral("Resize"), size,
                  [size, smooth](const Canvas& canvas) { return Transforms::scale(canvas, size, smooth); });
    } else {
        // The fill is the secondary colour as it is now, not when the transform runs.
        const RGBA fill = self->m_document->context().secondary;
        self->run(QStringLiteral("resizeCanvas"), size, [size, fill](const Canvas& canvas) {
            return Transforms::resizeCanvas(canvas, size, Anchor::topLeft, fill);
        });
    }
}

QCoro::Task<std::optional<PaintWindowController::SizeChoice>> PaintWindowController::askForSize(QString title,
                                                                                                bool showsSmooth)
{
    QPointer self(this);
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!questions || !m_window)
        co_return std::nullopt;
    const PixelSize current{m_document->canvas().width(), m_document->canvas().height()};
    const std::optional<PaintWindowQuestions::SizeAnswer> answer =
        co_await questions->askForSize(m_window.get(), title, current, showsSmooth);
    if (!self || !answer)
        co_return std::nullopt;
    if (const std::optional<PixelSize> size = SizeDialog::readSize(answer->width, answer->height))
        co_return SizeChoice{*size, answer->smooth};
    co_await self->reportInvalidSize();
    co_return std::nullopt;
}

QCoro::Task<> PaintWindowController::reportInvalidSize()
{
    co_await showError(text("paint.alert.sizeOutOfRange"), sizeOutOfRangeMessage());
}

void PaintWindowController::showImageProperties()
{
    if (m_isBusy || !m_window)
        return;
    setBusy(true);
    (void)imagePropertiesFlow(QPointer(this));
}

QCoro::Task<> PaintWindowController::imagePropertiesFlow(QPointer<PaintWindowController> self)
{
    ImagePropertiesSheet::Input input;
    input.width = self->m_document->canvas().width();
    input.height = self->m_document->canvas().height();
    input.defaultSize = {self->m_settings.newWidth, self->m_settings.newHeight};
    if (const std::optional<QUrl>& url = self->m_document->fileUrl(); url && url->isLocalFile())
        input.filePath = url->toLocalFile();
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    const std::optional<PixelSize> answer =
        questions ? co_await questions->askImageProperties(self->questionHost(), input) : std::nullopt;
    if (!self)
        co_return;
    if (!answer || (answer->width == input.width && answer->height == input.height)) {
        self->setBusy(false);
        co_return;
    }
    if (!Transforms::isAcceptableSize(*answer)) {
        co_await self->showError(text("paint.alert.sizeOutOfRange"), sizeOutOfRangeMessage());
        if (self)
            self->setBusy(false);
        co_return;
    }
    self->setBusy(false);
    const PixelSize size = *answer;
    const RGBA fill = self->m_document->context().secondary;
    self->run(QStringLiteral("resizeCanvas"), size, [size, fill](const Canvas& canvas) {
        return Transforms::resizeCanvas(canvas, size, Anchor::topLeft, fill);
    });
}

void PaintWindowController::rotate(int degrees)
{
    if (transformSelection(QStringLiteral("Rotate"), FloatingTransform::rotate(degrees)))
        return;
    run(QStringLiteral("Rotate"), std::nullopt,
        [degrees](const Canvas& canvas) { return Transforms::rotate(canvas, degrees); });
}

void PaintWindowController::flip(bool horizontal)
{
    if (transformSelection(QStringLiteral("Flip"), FloatingTransform::flip(horizontal)))
        return;
    run(QStringLiteral("Flip"), std::nullopt,
        [horizontal](const Canvas& canvas) { return Transforms::flip(canvas, horizontal); });
}

bool PaintWindowController::transformSelection(const QString& label, const FloatingTransform& transform)
{
    const PixelRect selected = m_document->selection().rect();
    if (selected.width <= 0 || selected.height <= 0)
        return false;
    if (m_isBusy)
        return true;
    commitText(false);
    m_document->closePending();
    m_document->transformSelection(label, transform);
    refreshState();
    return true;
}

void PaintWindowController::run(const QString& label, std::optional<PixelSize> targetSize,
                                PaintDocument::CanvasTransform transform)
{
    if (m_isBusy)
        return;
    std::shared_ptr<BusyTask> task = beginBusyOperation();
    commitText(false);
    m_document->closePending();
    // Floating pixels belong to the picture being transformed; left floating they would be lost with the
    // canvas they were lifted from.
    m_document->stampFloating();
    (void)runTransform(QPointer(this), label, targetSize, std::move(transform), std::move(task));
}

QCoro::Task<> PaintWindowController::runTransform(QPointer<PaintWindowController> self, QString label,
                                                  std::optional<PixelSize> targetSize,
                                                  PaintDocument::CanvasTransform transform,
                                                  std::shared_ptr<BusyTask> task)
{
    const PixelSize from{self->m_document->canvas().width(), self->m_document->canvas().height()};
    const bool large = PaintRules::isLargeTransform(from, targetSize);
    if (large)
        self->showProgress(true);
    (void)co_await self->m_document->transform(label, targetSize, std::move(transform), task->cancellationFlag());
    if (!self)
        co_return;
    if (large)
        self->hideProgress();
    self->refreshState();
    self->endBusyOperation(task);
}

void PaintWindowController::requestCanvasResize(PixelSize size, bool stretching)
{
    if (m_isBusy || !Transforms::isAcceptableSize(size))
        return;
    if (stretching) {
        run(QStringLiteral("Resize"), size,
            [size](const Canvas& canvas) { return Transforms::scale(canvas, size, true); });
        return;
    }
    const RGBA fill = m_document->context().secondary;
    run(QStringLiteral("resizeCanvas"), size,
        [size, fill](const Canvas& canvas) { return Transforms::resizeCanvas(canvas, size, Anchor::topLeft, fill); });
}

}  // namespace qv::paintapp
