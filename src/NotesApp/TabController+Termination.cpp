#include <QCoro/QCoroFuture>

#include "NotesApp/TabController.h"
#include "NotesCore/TextDocument.h"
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
    // Only writes still running hold the quit: one that ended before told its failure then, and the tab's text is
    // in its draft, so an old failure does not keep the editor from ever quitting.
    for (NoteWindowController* controller : std::as_const(m_controllers)) {
        if (const auto pending = controller->pendingWrite(); pending && !pending->isFinished())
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

void TabController::keepUnopened(const QStringList& requested)
{
    QStringList paths = m_openingOrder;
    for (const auto& [queued, near] : std::as_const(m_opensAfterRestore))
        paths += queued;
    paths += requested;
    QSet<QString> shown;
    for (const NoteWindowController* controller : std::as_const(m_controllers))
        if (const auto& file = controller->document().fileURL)
            shown.insert(*file);
    reorderFromTabGroups();
    NoteWindowController* key = activeController();
    const QUuid windowID = key ? draftWindowID(key) : QUuid::createUuid();
    qint64 order = m_controllers.size();
    for (const QString& path : std::as_const(paths)) {
        if (shown.contains(path))
            continue;
        shown.insert(path);
        // A file being read keeps the identity its tab will have; one not yet read gets one its tab will take.
        QUuid draftID = m_opening.value(path);
        if (draftID.isNull()) {
            draftID = m_keptUnopened.value(path, QUuid::createUuid());
            m_keptUnopened.insert(path, draftID);
        }
        // Only the file is kept, as for any clean tab: the next launch reads it.
        notes::TextDocument document;
        document.fileURL = path;
        document.isDirty = false;
        document.draftID = draftID;
        m_drafts->save(document, order++, m_services.clock(), std::nullopt, windowID);
    }
}

}  // namespace qv::notesapp
