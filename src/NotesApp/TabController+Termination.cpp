#include <QCoro/QCoroFuture>

#include "NotesApp/TabController.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

void TabController::prepareForTermination()
{
    reorderFromTabGroups();
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        if (!m_closingWindowIDs.contains(controller))
            captureWindowID(controller);
        const notes::TextDocument& document = controller->document();
        if (!document.isDirty && !document.fileURL) {
            controller->settleForTermination(notes::TabClosePolicy::Disposition::discard);
            m_drafts->discard(document.draftID);
        } else {
            controller->settleForTermination(notes::TabClosePolicy::Disposition::keepLive);
            persistDraft(controller);
        }
    }
}

void TabController::stop()
{
    if (m_timer) {
        m_timer->stop();
        m_timer.reset();
    }
    for (NoteWindowController* controller : std::as_const(m_controllers))
        controller->flushAutosave();
}

QCoro::Task<bool> TabController::waitForPendingWrites()
{
    QPointer<TabController> self(this);
    bool ok = true;
    QList<QFuture<NoteWindowController::WriteResult>> writes;
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        if (const auto pending = controller->pendingWrite())
            writes << *pending;
    }
    for (const QFuture<NoteWindowController::WriteResult>& write : std::as_const(writes)) {
        if (co_await write)
            ok = false;
    }
    // Tabs that closed during the wait hand their writes over here; each round takes what has come in.
    while (self && !m_closingWrites.isEmpty()) {
        const auto round = std::exchange(m_closingWrites, {});
        for (const QFuture<NoteWindowController::WriteResult>& write : round) {
            if (co_await write)
                ok = false;
        }
    }
    co_return ok;
}

void TabController::resumeAfterCancelledTermination()
{
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        controller->resumeAfterCancelledTermination();
        m_closingWindowIDs.remove(controller);
    }
    start();
}

}  // namespace qv::notesapp
