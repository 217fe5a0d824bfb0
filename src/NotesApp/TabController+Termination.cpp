#include <QCoro/QCoroFuture>

#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"

namespace qv::notesapp {

void TabController::prepareForTermination()
{
    reorderFromTabGroups();
    for (NoteWindowController* controller : std::as_const(controllers)) {
        if (controller->tabs && !controller->closingWindowID)
            controller->closingWindowID = draftWindowID(controller);
        const notes::TextDocument& document = controller->storedNote;
        if (!document.isDirty && !document.fileURL) {
            controller->pendingDisposition = notes::TabClosePolicy::Disposition::discard;
            if (controller->tabs)
                drafts->discard(document.draftID);
        } else {
            controller->pendingDisposition = notes::TabClosePolicy::Disposition::keepLive;
            if (controller->tabs)
                persistDraft(controller);
        }
        controller->dispositionAppliedForTermination = true;
    }
}

void TabController::stop()
{
    if (timer) {
        timer->stop();
        timer.reset();
    }
    for (NoteWindowController* controller : std::as_const(controllers))
        controller->flushAutosave();
}

QCoro::Task<bool> TabController::waitForPendingWrites()
{
    QPointer<TabController> self(this);
    bool ok = true;
    QList<QFuture<NoteWindowController::WriteResult>> writes;
    for (NoteWindowController* controller : std::as_const(controllers)) {
        if (controller->pendingWrite)
            writes << *controller->pendingWrite;
    }
    for (const QFuture<NoteWindowController::WriteResult>& write : std::as_const(writes)) {
        if (co_await write)
            ok = false;
    }
    // Tabs that closed during the wait hand their writes over here; each round takes what has come in.
    while (self && !closingWrites.isEmpty()) {
        const auto round = std::exchange(closingWrites, {});
        for (const QFuture<NoteWindowController::WriteResult>& write : round) {
            if (co_await write)
                ok = false;
        }
    }
    co_return ok;
}

void TabController::resumeAfterCancelledTermination()
{
    for (NoteWindowController* controller : std::as_const(controllers)) {
        controller->pendingDisposition.reset();
        controller->dispositionAppliedForTermination = false;
        controller->closingWindowID.reset();
    }
    start();
}

} // namespace qv::notesapp
