#include <QPrinter>

#include "PaintApp/CanvasView.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/PrintImageView.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

/// What page setup and the print panel choose, carried from one printer to another.
void copyPrintSettings(const QPrinter& from, QPrinter& to)
{
    if (from.outputFormat() == QPrinter::PdfFormat) {
        to.setOutputFileName(from.outputFileName());
    } else {
        to.setOutputFileName(QString());
        to.setPrinterName(from.printerName());
    }
    (void)to.setPageLayout(from.pageLayout());
    to.setCopyCount(from.copyCount());
    to.setCollateCopies(from.collateCopies());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setPageOrder(from.pageOrder());
}

}  // namespace

QPrinter& PaintWindowController::printInfo()
{
    if (!m_printInfo)
        m_printInfo = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *m_printInfo;
}

void PaintWindowController::pageSetup()
{
    if (m_isBusy || !m_window)
        return;
    setBusy(true);
    (void)pageSetupFlow(QPointer(this));
}

QCoro::Task<> PaintWindowController::pageSetupFlow(QPointer<PaintWindowController> self)
{
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    if (questions)
        co_await questions->setUpPage(self->questionHost(), &self->printInfo());
    if (self)
        self->setBusy(false);
}

void PaintWindowController::print()
{
    if (m_isBusy || !m_window)
        return;
    // As before a save: what is still being edited belongs to the picture.
    commitText(false);
    m_document->closePending();
    m_document->stampFloating();
    const Canvas& canvas = m_document->canvas();
    std::optional<QImage> image = CanvasView::image(canvas, canvas.bounds());
    if (!image)
        return;
    setBusy(true);
    (void)printFlow(QPointer(this), std::move(*image), PixelSize{canvas.width(), canvas.height()});
}

QCoro::Task<> PaintWindowController::printFlow(QPointer<PaintWindowController> self, QImage image, PixelSize size)
{
    // The panel works on a copy, so a cancelled or failed print leaves the window's settings as they were.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    copyPrintSettings(self->printInfo(), *printer);
    const std::shared_ptr<PaintWindowQuestions> questions = self->m_questions;
    const bool accepted = questions && co_await questions->preparePrinter(self->questionHost(), printer.get());
    if (!self)
        co_return;
    if (accepted && PrintImageView(std::move(image), size).print(*printer))
        copyPrintSettings(*printer, self->printInfo());
    self->setBusy(false);
}

}  // namespace qv::paintapp
