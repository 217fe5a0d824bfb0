#include <QAction>
#include <QApplication>
#include <QTimeZone>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/FontChooser.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/NotesTextView.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "NotesCore/CursorPosition.h"
#include "NotesCore/DateTimeStamp.h"
#include "NotesCore/GoToLine.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/ResponderChain.h"

namespace qv::notesapp {

namespace {

void beep()
{
    QApplication::beep();
}

}  // namespace

QCoro::Task<> NoteWindowController::discardDraftAndClose(QPointer<NoteWindowController> self)
{
    if (!self->window())
        co_return;
    const bool confirmed = co_await self->m_services.questions->confirmDiscardingDraft(self->window());
    if (!self || !confirmed || !self->window())
        co_return;
    self->m_pendingDisposition = Disposition::discard;
    self->window()->closeWindow();
}

QCoro::Task<> NoteWindowController::goToLine(QPointer<NoteWindowController> self)
{
    if (!self->window())
        co_return;
    NotesTextView* view = self->m_editor->textView();
    const qsizetype caret = view ? view->selectedRange().location : 0;
    const QString text = view ? view->string() : self->m_note.text;
    const QString current = QString::number(notes::CursorPosition::at(caret, self->m_editor->lines(), text).line);
    const qsizetype lineCount = self->m_editor->lines().lineCount();
    const std::optional<QString> typed =
        co_await self->m_services.questions->askLineNumber(self->window(), current, lineCount);
    if (!self || !typed)
        co_return;
    const auto line = notes::GoToLine::parse(*typed, self->m_editor->lines().lineCount());
    if (!line || !self->m_editor->goTo(*line))
        beep();
}

void NoteWindowController::changeSharedSettings(const std::function<void(notes::NotesSettings&)>& change)
{
    notes::NotesSettings changed = m_settings;
    change(changed);
    changed = changed.validated();
    if (changed == m_settings)
        return;
    Q_EMIT settingsChangeRequested(changed);
}

NotesActionTable NoteWindowController::makeActions()
{
    using A = NotesAction;
    const auto check = [](QAction* item, bool on) {
        if (item) {
            item->setCheckable(true);
            item->setChecked(on);
        }
    };
    const auto toggle = [this](bool notes::NotesSettings::*setting) {
        return [this, setting] {
            changeSharedSettings([setting](notes::NotesSettings& changed) { changed.*setting = !(changed.*setting); });
        };
    };
    const auto hasQuery = [this](QAction*) { return !m_findBar->state().query.isEmpty(); };
    return {
        {A::save, [this] { saveDocument(); }},
        {A::saveAs, [this] { saveDocumentAs(); }},
        {A::closeTab,
         [this] {
             if (window())
                 window()->performClose();
         }},
        {A::closeWindow, [this] { closeWindow(); }},
        {A::toggleWritesThrough,
         [this] {
             if (!m_note.fileURL) {
                 beep();
                 return;
             }
             m_note.writesThrough = !m_note.writesThrough;
             refreshTabAccessory();
             Q_EMIT draftChanged();
         },
         [this, check](QAction* item) {
             check(item, m_note.writesThrough);
             return m_note.fileURL.has_value();
         }},
        {A::discardDraft, [this] { discardDraftAndClose(QPointer<NoteWindowController>(this)); }},
        {A::find, [this] { m_findBar->showFind(); }},
        {A::replace, [this] { m_findBar->showReplace(); }},
        {A::findNext, [this] { m_findBar->findNext(); }, hasQuery},
        {A::findPrevious, [this] { m_findBar->findPrevious(); }, hasQuery},
        {A::goToLine, [this] { goToLine(QPointer<NoteWindowController>(this)); }},
        {A::zoomIn, [this] { m_editor->stepZoom(1); }},
        {A::zoomOut, [this] { m_editor->stepZoom(-1); }},
        {A::zoomReset, [this] { m_editor->setZoomPercent(100); }},
        {A::toggleWordWrap,
         [this] {
             m_editor->setWrapsLines(!m_editor->wrapsLines());
             refreshStatusBar();
         },
         [this, check](QAction* item) {
             check(item, m_editor->wrapsLines());
             return true;
         }},
        {A::dateTime,
         [this] {
             NotesTextView* view = m_editor->textView();
             if (!view)
                 return;
             const QString stamp =
                 notes::DateTimeStamp::text(std::chrono::system_clock::now(), QTimeZone::systemTimeZone());
             const qsizetype start = view->selectedRange().location;
             // The caret goes after the stamp, as after typing it.
             if (view->replaceCharacters(view->selectedRange(), stamp))
                 view->setSelectedRange({start + stamp.size(), 0});
         }},
        {A::chooseFont,
         [this] {
             if (!window())
                 return;
             FontChooser::present(window()->window(), m_settings.fontName, m_settings.fontSize,
                                  [self = QPointer<NoteWindowController>(this)](const QString& name, double size) {
                                      if (!self)
                                          return;
                                      self->changeSharedSettings([&](notes::NotesSettings& changed) {
                                          changed.fontName = name;
                                          changed.fontSize = size;
                                      });
                                  });
         }},
        {A::toggleStatusBar, toggle(&notes::NotesSettings::showsStatusBar),
         [this, check](QAction* item) {
             check(item, m_settings.showsStatusBar);
             return true;
         }},
        {A::toggleSpellChecking, toggle(&notes::NotesSettings::checksSpelling),
         [this, check](QAction* item) {
             check(item, m_editor->checksSpelling());
             return notes::SpellCheckingPolicy::isEligible(m_note.fileURL, m_settings.spellCheckedTypes);
         }},
        {A::checkSpelling, [this] { m_editor->checkSpelling(); }},
        {A::print, [this] { notesPrint(); }},
        {A::pageSetup, [this] { notesPageSetup(); }},
    };
}

bool NoteWindowController::perform(NotesAction action)
{
    return ResponderChain<NotesAction>{&m_actions}.perform(action);
}

}  // namespace qv::notesapp
