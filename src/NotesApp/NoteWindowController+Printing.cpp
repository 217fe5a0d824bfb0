#include "NotesApp/NoteWindowController.h"

#include <memory>

#include <QPageSetupDialog>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NotesTextView.h"

#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include <Qsci/qsciprinter.h>

namespace qv::notesapp {

namespace {
// Page setup is shared by every window of the process, as the print settings are.
QsciPrinter& sharedPrinter()
{
    static QsciPrinter printer(QPrinter::HighResolution);
    return printer;
}
}  // namespace

void NoteWindowController::notesPrint()
{
    printWithQuestions(QPointer<NoteWindowController>(this));
}

QCoro::Task<> NoteWindowController::printWithQuestions(QPointer<NoteWindowController> self)
{
    // The print shows the text at actual size; the user's zoom comes back afterwards.
    self->m_zoomBeforePrinting = self->m_editor->zoomPercent();
    self->m_editor->setZoomPercent(100);
    QsciPrinter& printer = sharedPrinter();
    printer.setDocName(self->displayName());
    printer.setMagnification(0);
    const bool accepted = co_await self->m_services.questions->preparePrinter(self->m_window, &printer);
    if (!self)
        co_return;
    if (accepted) {
        // The whole text is printed, the part still to arrive with it.
        self->m_editor->textView()->finishArriving();
        printer.printRange(self->m_editor->textView());
    }
    self->restoreZoomAfterPrinting();
}

void NoteWindowController::restoreZoomAfterPrinting()
{
    if (!m_zoomBeforePrinting)
        return;
    const int percent = *m_zoomBeforePrinting;
    m_zoomBeforePrinting.reset();
    m_editor->setZoomPercent(percent);
}

void NoteWindowController::notesPageSetup()
{
    if (!m_window || !m_window->tabGroup())
        return;
    auto* dialog = new QPageSetupDialog(&sharedPrinter(), m_window->tabGroup());
    dialog->setObjectName(QStringLiteral("notesPageSetupPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

}  // namespace qv::notesapp
