#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "NotesApp/NoteWindowController.h"
#include "NotesApp/SheetQuestion.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/DraftStore.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"

namespace qv::notesapp {

namespace {

using notes::TabClosePolicy::Answer;
using notes::TabClosePolicy::Disposition;
using notes::TabClosePolicy::Gesture;

/// A draft cannot hold this tab's unsaved text: keeping "its draft" would keep nothing.
bool outgrowsDraft(NoteWindowController& controller)
{
    return controller.storedNote.isDirty && controller.note().text.size() > notes::DraftStore::maxDraftLength;
}

Disposition windowGestureDisposition(const NoteWindowController& controller)
{
    return notes::TabClosePolicy::disposition(Gesture::window, controller.storedNote.isDirty,
                                              controller.storedNote.fileURL.has_value(),
                                              controller.settings.closeTabBehavior(), controller.settings.keepsOrphanDrafts);
}

void carryOut(NoteWindowController& controller, Disposition disposition)
{
    TabController* tabs = controller.tabs;
    if (!tabs)
        return;
    switch (disposition) {
    case Disposition::keepLive:
        tabs->persistDraft(&controller);
        break;
    case Disposition::markClosed:
        tabs->retireDraft(&controller);
        break;
    case Disposition::discard:
        tabs->drafts->discard(controller.storedNote.draftID);
        break;
    case Disposition::ask:
        break;
    }
}

QCoro::Task<> askBeforeClosing(QPointer<NoteWindowController> self, std::function<void(Answer)> then)
{
    if (self->closeQuestionOverride) {
        self->isAskingBeforeClosing = true;
        self->closeQuestionOverride([self, then](Answer answer) {
            if (self)
                self->isAskingBeforeClosing = false;
            then(answer);
        });
        co_return;
    }
    if (!self->window())
        co_return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(),
                                L::string(QStringLiteral("notes.alert.closeTab.title")).arg(self->displayName()));
    box->setObjectName(QStringLiteral("notesCloseTabQuestion"));
    box->setInformativeText(L::string(QStringLiteral("notes.alert.closeTab.body")));
    QList<QAbstractButton*> buttons{
        box->addButton(L::string(QStringLiteral("notes.alert.closeTab.save")), QMessageBox::AcceptRole),
        box->addButton(L::string(QStringLiteral("notes.alert.cancel")), QMessageBox::RejectRole),
        box->addButton(L::string(QStringLiteral("notes.alert.closeTab.dontSave")), QMessageBox::DestructiveRole),
    };
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
    box->setEscapeButton(buttons[1]);
    // Don't Save answers the key the suite's policy gives Command-D.
    const ShortcutPolicy policy = self->tabs ? self->tabs->rerur.shortcutPolicy(SatelliteModuleID::notes)
                                             : RerurPreferences{}.shortcutPolicy(SatelliteModuleID::notes);
    Qt::KeyboardModifiers modifiers;
    if (policy.primary.contains(ModifierCombo::control))
        modifiers |= Qt::ControlModifier;
    if (policy.primary.contains(ModifierCombo::command))
        modifiers |= Qt::MetaModifier;
    buttons[2]->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key_D)));
    self->isAskingBeforeClosing = true;
    self->window()->orderFront();
    const int chosen = co_await SheetQuestion::ask(box, buttons, self->window());
    if (self)
        self->isAskingBeforeClosing = false;
    then(chosen == 0 ? Answer::save : chosen == 2 ? Answer::dontSave : Answer::cancel);
}

void startCloseQuestion(NoteWindowController* controller)
{
    QPointer<NoteWindowController> self(controller);
    askBeforeClosing(self, [self](Answer answer) {
        if (!self)
            return;
        switch (answer) {
        case Answer::save:
            self->saveDocument([self](bool saved) {
                if (!self || !saved || !self->window())
                    return;
                self->pendingDisposition = notes::TabClosePolicy::disposition(Answer::save);
                self->window()->closeWindow();
            });
            break;
        case Answer::dontSave:
            self->pendingDisposition = notes::TabClosePolicy::disposition(Answer::dontSave);
            if (self->window())
                self->window()->closeWindow();
            break;
        case Answer::cancel:
            break;
        }
    });
}

} // namespace

bool NoteWindowController::windowShouldClose(TabbedWindow* closing)
{
    pendingDisposition.reset();
    if (isAskingBeforeClosing)
        return false;
    if (tabs)
        tabs->captureWindowID(this);
    const Gesture gesture = closing && closing->closeGesture() == TabbedWindow::CloseGesture::window ? Gesture::window
                                                                                                    : Gesture::tab;
    Disposition disposition = notes::TabClosePolicy::disposition(gesture, storedNote.isDirty, storedNote.fileURL.has_value(),
                                                                 settings.closeTabBehavior(), settings.keepsOrphanDrafts);
    if ((disposition == Disposition::keepLive || disposition == Disposition::markClosed) && outgrowsDraft(*this))
        disposition = Disposition::ask;
    if (disposition == Disposition::ask) {
        startCloseQuestion(this);
        return false;
    }
    pendingDisposition = disposition;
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
        if (controller && controller->isAskingBeforeClosing) {
            QApplication::beep();
            return;
        }
    }
    if (tabs) {
        for (NoteWindowController* controller : std::as_const(controllers)) {
            if (controller)
                tabs->captureWindowID(controller);
        }
    }
    for (qsizetype i = 0; i < windows.size(); ++i) {
        NoteWindowController* controller = controllers[i];
        if (!controller) {
            windows[i]->closeWindow();
            continue;
        }
        // A text no draft can hold is never closed without the save question.
        if (outgrowsDraft(*controller)) {
            startCloseQuestion(controller);
            continue;
        }
        controller->pendingDisposition = windowGestureDisposition(*controller);
        windows[i]->closeWindow();
    }
}

void NoteWindowController::windowWillClose(TabbedWindow*)
{
    flushAutosave();
    Disposition disposition = Disposition::discard;
    if (pendingDisposition)
        disposition = *pendingDisposition;
    else if (storedNote.isDirty)
        disposition = settings.keepsOrphanDrafts ? Disposition::markClosed : Disposition::discard;
    pendingDisposition.reset();
    if (!dispositionAppliedForTermination)
        carryOut(*this, disposition);
    dispositionAppliedForTermination = false;
    QPointer<TabController> owner = tabs;
    QPointer<NoteWindowController> self(this);
    QTimer::singleShot(0, owner ? static_cast<QObject*>(owner) : static_cast<QObject*>(this), [owner, self] {
        if (owner && self)
            owner->remove(self);
    });
}

void NoteWindowController::windowDidBecomeKey(TabbedWindow* became)
{
    if (WindowTabGroup* group = became ? became->tabGroup() : nullptr; group && !group->isTabBarVisible())
        group->toggleTabBar();
    if (tabs) {
        for (NoteWindowController* controller : std::as_const(tabs->controllers))
            controller->refreshTabAccessory();
    } else {
        refreshTabAccessory();
    }
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->checkDiskOnFocus();
    });
}

void NoteWindowController::windowDidResignKey(TabbedWindow*)
{
    flushAutosave();
}

} // namespace qv::notesapp
