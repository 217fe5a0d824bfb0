#include <QApplication>
#include <QTimer>

#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesCore/DraftStore.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

namespace {

using notes::TabClosePolicy::Answer;
using notes::TabClosePolicy::Gesture;

}  // namespace

/// A draft cannot hold this tab's unsaved text: keeping "its draft" would keep nothing.
bool NoteWindowController::outgrowsDraft()
{
    return m_note.isDirty && note().text.size() > notes::DraftStore::maxDraftLength;
}

NoteWindowController::Disposition NoteWindowController::windowGestureDisposition() const
{
    return notes::TabClosePolicy::disposition(Gesture::window, m_note.isDirty, m_note.fileURL.has_value(),
                                              m_settings.closeTabBehavior(), m_settings.keepsOrphanDrafts);
}

QCoro::Task<> NoteWindowController::askBeforeClosing(QPointer<NoteWindowController> self)
{
    self->m_isAskingBeforeClosing = true;
    const Answer answer = co_await self->m_services.questions->askToSaveBeforeClosing(
        self->window(), self->displayName(), self->m_suite.shortcutPolicy(SatelliteModuleID::notes));
    if (!self)
        co_return;
    self->m_isAskingBeforeClosing = false;
    switch (answer) {
    case Answer::save:
        self->saveDocument([self](bool saved) {
            if (!self || !saved || !self->window())
                return;
            self->m_pendingDisposition = notes::TabClosePolicy::disposition(Answer::save);
            self->window()->closeWindow();
        });
        break;
    case Answer::dontSave:
        self->m_pendingDisposition = notes::TabClosePolicy::disposition(Answer::dontSave);
        if (self->window())
            self->window()->closeWindow();
        break;
    case Answer::cancel:
        break;
    }
}

void NoteWindowController::startCloseQuestion()
{
    askBeforeClosing(QPointer<NoteWindowController>(this));
}

bool NoteWindowController::windowShouldClose(TabbedWindow* closing)
{
    m_pendingDisposition.reset();
    if (m_isAskingBeforeClosing)
        return false;
    Q_EMIT closeStarting();
    const Gesture gesture =
        closing && closing->closeGesture() == TabbedWindow::CloseGesture::window ? Gesture::window : Gesture::tab;
    Disposition disposition =
        notes::TabClosePolicy::disposition(gesture, m_note.isDirty, m_note.fileURL.has_value(),
                                           m_settings.closeTabBehavior(), m_settings.keepsOrphanDrafts);
    if ((disposition == Disposition::keepLive || disposition == Disposition::markClosed) && outgrowsDraft())
        disposition = Disposition::ask;
    if (disposition == Disposition::ask) {
        startCloseQuestion();
        return false;
    }
    m_pendingDisposition = disposition;
    return true;
}

void NoteWindowController::closeWindow()
{
    if (!window())
        return;
    const QList<TabbedWindow*> windows = window()->tabbedWindows();
    QList<NoteWindowController*> controllers;
    for (TabbedWindow* each : windows)
        controllers << dynamic_cast<NoteWindowController*>(each->delegate());
    for (NoteWindowController* controller : std::as_const(controllers)) {
        if (controller && controller->m_isAskingBeforeClosing) {
            QApplication::beep();
            return;
        }
    }
    for (NoteWindowController* controller : std::as_const(controllers)) {
        if (controller)
            Q_EMIT controller->closeStarting();
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        NoteWindowController* controller = controllers[i];
        if (!controller) {
            windows[i]->closeWindow();
            continue;
        }
        // A text no draft can hold is never closed without the save question.
        if (controller->outgrowsDraft()) {
            controller->startCloseQuestion();
            continue;
        }
        controller->m_pendingDisposition = controller->windowGestureDisposition();
        windows[i]->closeWindow();
    }
}

void NoteWindowController::windowWillClose(TabbedWindow*)
{
    flushAutosave();
    // A write waiting for the text gets it before the editor goes.
    syncStoredNoteText();
    // A word count still running would arrive after the window's views are gone.
    m_wordCountTimer.stop();
    ++m_wordCountGeneration;
    Disposition disposition = Disposition::discard;
    if (m_pendingDisposition)
        disposition = *m_pendingDisposition;
    else if (m_note.isDirty)
        disposition = m_settings.keepsOrphanDrafts ? Disposition::markClosed : Disposition::discard;
    m_pendingDisposition.reset();
    const bool carriedOut = std::exchange(m_dispositionAppliedForTermination, false);
    Q_EMIT closed(disposition, carriedOut);
}

void NoteWindowController::windowDidBecomeKey(TabbedWindow* became)
{
    if (WindowTabGroup* group = became ? became->tabGroup() : nullptr; group && !group->isTabBarVisible())
        group->toggleTabBar();
    refreshTabAccessory();
    Q_EMIT becameKey();
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->checkDiskOnFocus();
    });
}

void NoteWindowController::windowDidResignKey(TabbedWindow*)
{
    flushAutosave();
}

void NoteWindowController::settleForTermination(Disposition disposition)
{
    m_pendingDisposition = disposition;
    m_dispositionAppliedForTermination = true;
}

void NoteWindowController::resumeAfterCancelledTermination()
{
    m_pendingDisposition.reset();
    m_dispositionAppliedForTermination = false;
}

}  // namespace qv::notesapp
