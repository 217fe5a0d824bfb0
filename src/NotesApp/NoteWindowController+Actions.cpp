#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimeZone>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/FontChooser.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/SheetQuestion.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/CursorPosition.h"
#include "NotesCore/DateTimeStamp.h"
#include "NotesCore/GoToLine.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

void beep()
{
    QApplication::beep();
}

QCoro::Task<> discardDraftAndClose(QPointer<NoteWindowController> self)
{
    if (!self->window())
        co_return;
    bool confirmed = false;
    if (self->discardQuestionOverride) {
        confirmed = self->discardQuestionOverride();
    } else {
        auto* box = new QMessageBox(QMessageBox::Warning, QString(), L::string(QStringLiteral("notes.alert.discard.title")));
        box->setObjectName(QStringLiteral("notesDiscardQuestion"));
        box->setInformativeText(L::string(QStringLiteral("notes.alert.discard.body")));
        QList<QAbstractButton*> buttons{
            box->addButton(L::string(QStringLiteral("notes.alert.discard.confirm")), QMessageBox::DestructiveRole),
            box->addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[1]);
        confirmed = co_await SheetQuestion::ask(box, buttons, self->window()) == 0;
    }
    if (!self || !confirmed || !self->window())
        co_return;
    self->pendingDisposition = notes::TabClosePolicy::Disposition::discard;
    self->window()->closeWindow();
}

QCoro::Task<> goToLine(QPointer<NoteWindowController> self)
{
    if (!self->window())
        co_return;
    NotesTextView* view = self->editor->textView();
    const qsizetype caret = view ? view->selectedRange().location : 0;
    const QString text = view ? view->string() : self->storedNote.text;
    const QString current = QString::number(notes::CursorPosition::at(caret, self->editor->lines(), text).line);
    const qsizetype lineCount = self->editor->lines().lineCount();

    std::optional<QString> typed;
    if (self->goToLineQuestionOverride) {
        typed = self->goToLineQuestionOverride(current);
    } else {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QString(), L::string(QStringLiteral("notes.goToLine.title")));
        box->setObjectName(QStringLiteral("notesGoToLineQuestion"));
        box->setInformativeText(L::string(QStringLiteral("notes.goToLine.body")).arg(lineCount));
        auto* field = new QLineEdit(current, box);
        field->setObjectName(QStringLiteral("notesGoToLineField"));
        field->setAccessibleName(L::string(QStringLiteral("notes.goToLine.title")));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedSize(200, 24);
        field->selectAll();
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount());
        QList<QAbstractButton*> buttons{
            box->addButton(L::string(QStringLiteral("notes.goToLine.confirm")), QMessageBox::AcceptRole),
            box->addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole),
        };
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box->setEscapeButton(buttons[1]);
        QPointer<QLineEdit> guarded(field);
        QTimer::singleShot(0, field, [guarded] {
            if (guarded)
                guarded->setFocus();
        });
        const int chosen = co_await SheetQuestion::ask(box, buttons, self->window());
        if (chosen == 0 && guarded)
            typed = guarded->text();
        else if (chosen == 0)
            typed = QString();
    }
    if (!self || !typed)
        co_return;
    const auto line = notes::GoToLine::parse(*typed, self->editor->lines().lineCount());
    if (!line || !self->editor->goTo(*line))
        beep();
}

} // namespace

void NoteWindowController::changeSharedSettings(const std::function<void(notes::NotesSettings&)>& change)
{
    if (!tabs)
        return;
    notes::NotesSettings changed = tabs->settings;
    change(changed);
    changed = changed.validated();
    if (changed == tabs->settings)
        return;
    QPointer<TabController> owner = tabs;
    owner->apply(changed);
    if (owner && owner->onSettingsChange)
        owner->onSettingsChange(changed);
}

bool NoteWindowController::perform(const QString& selector)
{
    QPointer<NoteWindowController> self(this);
    if (selector == QLatin1String("saveDocument:")) {
        saveDocument();
    } else if (selector == QLatin1String("saveDocumentAs:")) {
        saveDocumentAs();
    } else if (selector == QLatin1String("notesCloseTab:")) {
        if (window())
            window()->performClose();
    } else if (selector == QLatin1String("notesCloseWindow:")) {
        closeWindow();
    } else if (selector == QLatin1String("toggleWritesThrough:")) {
        if (!storedNote.fileURL) {
            beep();
            return true;
        }
        storedNote.writesThrough = !storedNote.writesThrough;
        refreshTabAccessory();
        if (tabs)
            tabs->persistDraft(this);
    } else if (selector == QLatin1String("discardDraftAndClose:")) {
        discardDraftAndClose(self);
    } else if (selector == QLatin1String("notesShowFind:")) {
        findBar()->showFind();
    } else if (selector == QLatin1String("notesShowReplace:")) {
        findBar()->showReplace();
    } else if (selector == QLatin1String("notesFindNext:")) {
        findBar()->findNext();
    } else if (selector == QLatin1String("notesFindPrevious:")) {
        findBar()->findPrevious();
    } else if (selector == QLatin1String("notesGoToLine:")) {
        goToLine(self);
    } else if (selector == QLatin1String("notesZoomIn:")) {
        editor->stepZoom(1);
    } else if (selector == QLatin1String("notesZoomOut:")) {
        editor->stepZoom(-1);
    } else if (selector == QLatin1String("notesZoomReset:")) {
        editor->setZoomPercent(100);
    } else if (selector == QLatin1String("toggleWordWrap:")) {
        editor->setWrapsLines(!editor->wrapsLines());
        refreshStatusBar();
    } else if (selector == QLatin1String("notesInsertDateTime:")) {
        if (NotesTextView* view = editor->textView())
            view->replaceCharacters(view->selectedRange(),
                                    notes::DateTimeStamp::text(std::chrono::system_clock::now(), QTimeZone::systemTimeZone()));
    } else if (selector == QLatin1String("notesChooseFont:")) {
        if (!window())
            return true;
        FontChooser::present(window()->window(), settings.fontName, settings.fontSize,
                             [self](const QString& name, double size) {
                                 if (!self)
                                     return;
                                 self->changeSharedSettings([&](notes::NotesSettings& changed) {
                                     changed.fontName = name;
                                     changed.fontSize = size;
                                 });
                             });
    } else if (selector == QLatin1String("toggleStatusBar:")) {
        changeSharedSettings([](notes::NotesSettings& changed) { changed.showsStatusBar = !changed.showsStatusBar; });
    } else if (selector == QLatin1String("toggleSpellChecking:")) {
        changeSharedSettings([](notes::NotesSettings& changed) { changed.checksSpelling = !changed.checksSpelling; });
    } else if (selector == QLatin1String("checkSpelling:")) {
        editor->checkSpelling();
    } else if (selector == QLatin1String("notesPrint:")) {
        notesPrint();
    } else if (selector == QLatin1String("notesPageSetup:")) {
        notesPageSetup();
    } else {
        return false;
    }
    return true;
}

std::optional<bool> NoteWindowController::validate(const QString& selector, QAction* item)
{
    auto check = [item](bool on) {
        if (item) {
            item->setCheckable(true);
            item->setChecked(on);
        }
    };
    if (selector == QLatin1String("toggleWordWrap:")) {
        check(editor->wrapsLines());
        return true;
    }
    if (selector == QLatin1String("toggleStatusBar:")) {
        check(settings.showsStatusBar);
        return true;
    }
    if (selector == QLatin1String("toggleSpellChecking:")) {
        check(editor->checksSpelling());
        return notes::SpellCheckingPolicy::isEligible(storedNote.fileURL, settings.spellCheckedTypes);
    }
    if (selector == QLatin1String("toggleWritesThrough:")) {
        check(storedNote.writesThrough);
        return storedNote.fileURL.has_value();
    }
    if (selector == QLatin1String("notesFindNext:") || selector == QLatin1String("notesFindPrevious:"))
        return !findBar()->state().query.isEmpty();
    static const QStringList answered{
        QStringLiteral("saveDocument:"),      QStringLiteral("saveDocumentAs:"),     QStringLiteral("notesCloseTab:"),
        QStringLiteral("notesCloseWindow:"),  QStringLiteral("discardDraftAndClose:"), QStringLiteral("notesShowFind:"),
        QStringLiteral("notesShowReplace:"),  QStringLiteral("notesGoToLine:"),      QStringLiteral("notesZoomIn:"),
        QStringLiteral("notesZoomOut:"),      QStringLiteral("notesZoomReset:"),     QStringLiteral("notesInsertDateTime:"),
        QStringLiteral("notesChooseFont:"),   QStringLiteral("checkSpelling:"),      QStringLiteral("notesPrint:"),
        QStringLiteral("notesPageSetup:"),
    };
    if (answered.contains(selector))
        return true;
    return std::nullopt;
}

} // namespace qv::notesapp
