#include <QElapsedTimer>
#include <QLabel>

#include "NotesApp/NotesTextView.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::notesapp {

namespace {

long heldSend(NotesTextView* view, unsigned int message, qsizetype wParam = 0, qsizetype lParam = 0)
{
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

}  // namespace

bool NotesTextView::hold(HeldUndo undo)
{
    if (m_held || isReadOnly())
        return false;
    // An edit over several turns is of the whole text, and no part arrives under it.
    finishArriving();
    m_held = true;
    // Wrapped, every replacement would lay out its lines again before returning, and the lines out of view would be
    // laid out between the turns: the text is wrapped once, afterwards, the lines in view first.
    suspendWrapping();
    if (undo == HeldUndo::inSlices) {
        // The surface undoes a step in one call: a few thousand replacements of a long text held the window's thread
        // for half a second. The view keeps the replacements itself, out of the surface's history, which takes one
        // mark for them all at the release.
        m_heldRecord.emplace();
        heldSend(this, SCI_SETUNDOCOLLECTION, 0);
    } else {
        SendScintilla(SCI_BEGINUNDOACTION);
        // Undone or redone, the step is as long as it was made: the wrapping is held over it the same way, from the
        // first of its actions undone or redone to the last (each of these marks is one of the two).
        registerUndo([this] { resumeWrapping(); }, [this] { suspendWrapping(); });
    }
    setReadOnly(true);
    return true;
}

bool NotesTextView::replaceWhileHeld(notes::TextRange range, const QByteArray& bytes)
{
    if (!m_held || m_replay)
        return false;
    if (!m_heldRecord) {
        SendScintilla(SCI_SETREADONLY, 0L);
        const bool replaced = replaceCharactersWithUtf8(range, bytes);
        SendScintilla(SCI_SETREADONLY, 1L);
        return replaced;
    }
    const qsizetype from = bytesAt(range.location);
    const qsizetype to = std::max(from, bytesAt(range.end()));
    QByteArray removed(to - from, Qt::Uninitialized);
    if (!copyUtf8(from, removed.size(), removed.data()))
        return false;
    replaceHeldBytes(from, to, bytes);
    m_heldRecord->push_back({from, std::move(removed), bytes});
    return true;
}

void NotesTextView::replaceHeldBytes(qsizetype from, qsizetype to, const QByteArray& bytes)
{
    heldSend(this, SCI_SETREADONLY, 0);
    heldSend(this, SCI_SETTARGETRANGE, from, to);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    heldSend(this, SCI_SETREADONLY, 1);
}

void NotesTextView::release()
{
    if (!std::exchange(m_held, false))
        return;
    if (m_replay) {
        // Its record is made whole again, or the text was set whole, which takes the history with it.
        m_replay.reset();
        m_replayTurn.stop();
        heldSend(this, SCI_SETUNDOCOLLECTION, 1);
    } else if (m_heldRecord) {
        std::shared_ptr<const HeldRecord> record =
            std::make_shared<const HeldRecord>(std::move(*std::exchange(m_heldRecord, std::nullopt)));
        heldSend(this, SCI_SETUNDOCOLLECTION, 1);
        if (!record->empty()) {
            const int token = m_nextUndoToken;
            registerUndo([this, token] { askReplay(token, true); }, [this, token] { askReplay(token, false); });
            m_recordedSteps.emplace(token, RecordedStep{std::move(record), false});
        }
    } else {
        registerUndo([this] { suspendWrapping(); }, [this] { resumeWrapping(); });
        SendScintilla(SCI_ENDUNDOACTION);
    }
    resumeWrapping();
    setReadOnly(false);
    // A new mark took the place of the steps that were left to redo.
    dropUnreachableSteps();
    // The keys typed meanwhile act a turn later, once whoever held the text has placed the caret.
    if (hasWaitingKeys())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_held && !isArriving())
                    handWaitingKeys();
            },
            Qt::QueuedConnection);
    else if (m_arrivalProgress && !isArriving())
        m_arrivalProgress->hide();
    Q_EMIT released();
}

void NotesTextView::askReplay(int token, bool undoing)
{
    const auto step = m_recordedSteps.find(token);
    if (step == m_recordedSteps.end())
        return;
    // On the redo side from the start of its undo: edits ending meanwhile find it still within reach.
    step->second.undone = undoing;
    m_askedReplay = Replay{step->second.record, undoing, 0};
    // Whoever undid or redid begins it once the surface has returned; a turn later at the latest.
    QMetaObject::invokeMethod(this, &NotesTextView::beginAskedReplay, Qt::QueuedConnection);
}

void NotesTextView::beginAskedReplay()
{
    if (!m_askedReplay || m_held)
        return;
    m_replay = std::exchange(m_askedReplay, std::nullopt);
    m_held = true;
    suspendWrapping();
    // The surface's history has passed its mark already: the replacements replayed are not recorded again.
    heldSend(this, SCI_SETUNDOCOLLECTION, 0);
    setReadOnly(true);
    replayTurn();
}

void NotesTextView::replayTurn()
{
    if (!m_replay)
        return;
    Replay& replay = *m_replay;
    const HeldRecord& record = *replay.record;
    QElapsedTimer clock;
    clock.start();
    do {
        // Undone from the last replacement made to the first, redone from the first: each where the text it
        // replaces stands then.
        const HeldReplacement& step = record[replay.undoing ? record.size() - 1 - replay.made : replay.made];
        const QByteArray& now = replay.undoing ? step.inserted : step.removed;
        if (step.from + now.size() > utf8Length())
            return endReplay();
        replaceHeldBytes(step.from, step.from + now.size(), replay.undoing ? step.removed : step.inserted);
        ++replay.made;
        // Reported one by one, as they were made: merged they would span the text between them.
        reportEdits();
    } while (replay.made < record.size() && std::chrono::nanoseconds(clock.nsecsElapsed()) < replaySlice);
    if (replay.made < record.size()) {
        showArrivalProgress();
        m_replayTurn.start();
        return;
    }
    endReplay();
}

void NotesTextView::endReplay()
{
    const Replay& replay = *m_replay;
    // The caret stands where the surface's own undo or redo would leave it: after the last text put back.
    const HeldReplacement& last = replay.undoing ? replay.record->front() : replay.record->back();
    const qsizetype caret = last.from + (replay.undoing ? last.removed.size() : last.inserted.size());
    heldSend(this, SCI_SETEMPTYSELECTION, std::min(caret, utf8Length()));
    release();
    const qsizetype at = selectedRange().location;
    scrollRangeToVisible({at, 0});
}

void NotesTextView::dropUnreachableSteps()
{
    // A record holds what its edit replaced and what it put there: some 100 MB for a replace-all of 50 MB. A text that
    // reads as read-only (held ones too) says it has nothing to redo, whatever its history holds.
    if (m_recordedSteps.empty() || m_held || isReadOnly() || heldSend(this, SCI_CANREDO))
        return;
    for (auto step = m_recordedSteps.begin(); step != m_recordedSteps.end();) {
        if (step->second.undone) {
            m_undoEntries.erase(step->first);
            step = m_recordedSteps.erase(step);
        } else {
            ++step;
        }
    }
}

qsizetype NotesTextView::recordedBytes() const
{
    qsizetype bytes = 0;
    for (const auto& [token, step] : m_recordedSteps)
        for (const HeldReplacement& replacement : *step.record)
            bytes += replacement.removed.size() + replacement.inserted.size();
    return bytes;
}

QString NotesTextView::heldProgressText() const
{
    if (!m_replay)
        return L::string(QStringLiteral("notes.held.keysWait"));
    const auto total = qint64(std::max<std::size_t>(m_replay->record->size(), 1));
    return L::string(m_replay->undoing ? QStringLiteral("notes.held.undoing") : QStringLiteral("notes.held.redoing"))
        .arg(int(qint64(m_replay->made) * 100 / total));
}

void NotesTextView::suspendWrapping()
{
    if (m_wrapSuspensions++ > 0)
        return;
    m_suspendedWrap = heldSend(this, SCI_GETWRAPMODE);
    heldSend(this, SCI_SETWRAPMODE, SC_WRAP_NONE);
}

void NotesTextView::resumeWrapping()
{
    if (m_wrapSuspensions == 0 || --m_wrapSuspensions > 0)
        return;
    heldSend(this, SCI_SETWRAPMODE, m_suspendedWrap);
}

}  // namespace qv::notesapp
