#include "NotesApp/NoteWindowController.h"

#include <memory>

#include <QPageSetupDialog>
#include <QPrintDialog>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"

#include <Qsci/qsciprinter.h>
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"

namespace qv::notesapp {

namespace {
// Page setup is shared by every window of the process, as the print settings are.
QsciPrinter& sharedPrinter()
{
    static QsciPrinter printer(QPrinter::HighResolution);
    return printer;
}
} // namespace

void NoteWindowController::notesPrint()
{
    // The print shows the text at actual size; the user's zoom comes back afterwards.
    zoomBeforePrinting = editor->zoomPercent();
    editor->setZoomPercent(100);
    QsciPrinter& printer = sharedPrinter();
    printer.setDocName(displayName());
    printer.setMagnification(0);
    const auto print = [this, &printer] {
        printer.printRange(editor->textView());
        restoreZoomAfterPrinting();
    };
    if (printDialogOverride) {
        if (printDialogOverride(printer))
            printer.printRange(editor->textView());
        restoreZoomAfterPrinting();
        return;
    }
    QWidget* parent = m_window ? static_cast<QWidget*>(m_window->tabGroup()) : nullptr;
    auto* dialog = new QPrintDialog(&printer, parent);
    dialog->setOptions(dialog->options() | QAbstractPrintDialog::PrintShowPageSize);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!parent) {
        if (dialog->exec() == QDialog::Accepted)
            print();
        else
            restoreZoomAfterPrinting();
        return;
    }
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<NoteWindowController> self(this);
    connect(dialog, &QDialog::finished, this, [self, print](int result) {
        if (!self)
            return;
        if (result == QDialog::Accepted)
            print();
        else
            self->restoreZoomAfterPrinting();
    });
    dialog->open();
}

void NoteWindowController::restoreZoomAfterPrinting()
{
    if (!zoomBeforePrinting)
        return;
    const int percent = *zoomBeforePrinting;
    zoomBeforePrinting.reset();
    editor->setZoomPercent(percent);
}

void NoteWindowController::notesPageSetup()
{
    if (!m_window || !m_window->tabGroup())
        return;
    auto* dialog = new QPageSetupDialog(&sharedPrinter(), m_window->tabGroup());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

} // namespace qv::notesapp
