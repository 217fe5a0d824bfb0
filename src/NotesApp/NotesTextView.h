#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QTimer>

// The editing component's headers use the Qt keywords that the project turns off.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include "NotesCore/TextRange.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/Keys/ModifierCombo.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

class QLabel;
class QMimeData;

namespace qv::notesapp {

class RoomyDocument;

/// The plain-text surface of one tab. It keeps every byte it was given (CR, CR LF, U+2028, U+2029, NBSP,
/// NUL) and counts ranges in UTF-16 units at its interface, whatever it counts inside. Offsets are converted
/// through the surface's own UTF-16 line index and the bytes of one of its lines, so no call but `string`,
/// `utf8` and `setString` costs the size of the document.
///
/// A long text set whole arrives in parts: the surface takes its first part at once and the rest at its end, parts
/// for `arrivalBudget` per turn of the event loop, so that no turn builds the surface's tables of every line. Until it
/// has all arrived, the lengths, offsets and copies are of the part that has (keys typed meanwhile land there, where
/// the caret shows them), `string` and `utf8` hand the rest over first, and so does an edit, a selection or a
/// key that reaches the end of what has arrived. Main thread only.
class NotesTextView final : public QsciScintilla {
    Q_OBJECT
public:
    ModifierCombo zoomModifier = ModifierCombo::command;
    double scrollAccumulation = 0;
    bool isFileDropTargeted = false;
    bool concludesFileDrop = false;
    explicit NotesTextView(QWidget* parent = nullptr);
    ~NotesTextView() override;

    /// The whole text, every byte kept.
    QString string() const;
    QByteArray utf8() const;
    /// The surface's bytes [from, from + size) into `out`, which has room for them; false when they are not all in
    /// the text. Never moves the text inside the surface.
    bool copyUtf8(qsizetype from, qsizetype size, char* out) const;
    qsizetype utf8Length() const;
    qsizetype utf16Length() const;
    /// The units of `range`, clamped to the text; an end inside a surrogate pair moves to the pair's start.
    QString text(notes::TextRange range) const;
    /// Exactly the units of `range`, clamped to the text: a surrogate pair an end cuts gives the half inside.
    QString units(notes::TextRange range) const;
    /// Replaces the whole text without an undo step and without reporting an end of edit; a long one arrives in
    /// parts.
    void setString(const QString& text);
    /// A text needing a buffer of at least this many bytes gets a new document sized on a worker, shown once it is
    /// there; the parts after the first wait for it.
    static constexpr qsizetype roomyDocumentBytes = qsizetype(16) << 20;
    /// Texts longer than this many units arrive in parts of `arrivalPartUnits`.
    static constexpr qsizetype arrivalWholeUnits = qsizetype(1) << 20;
    static constexpr qsizetype arrivalPartUnits = qsizetype(1) << 16;
    static constexpr std::chrono::milliseconds arrivalBudget{8};
    /// Whether part of the text set last has still to arrive, and how many of its units.
    bool isArriving() const { return m_arrival.has_value(); }
    qsizetype unitsToArrive() const;
    /// Hands the rest of the text to the surface now, and then the keys that wait for it.
    void finishArriving();
    /// Whether keys wait for the rest of the text: one that reached the end of what has arrived (or went to the end
    /// of the text) while it arrived, and every key after it. They act on the whole text, in order, once it is there;
    /// meanwhile the parts go on arriving a slice per turn and the surface shows how far they are.
    bool hasWaitingKeys() const { return !m_waitingKeys.empty(); }
    /// The clock the parts of a turn are measured on.
    void setArrivalClock(SteadyNow clock) { m_arrivalClock = std::move(clock); }
    /// The same from UTF-8 bytes, handed to the surface as they are (no copy through UTF-16).
    void setUtf8Text(const QByteArray& bytes);

    notes::TextRange selectedRange() const;
    void setSelectedRange(notes::TextRange range);
    void scrollRangeToVisible(notes::TextRange range);
    /// One undoable edit, reported like typing. False when the view is read-only.
    bool replaceCharacters(notes::TextRange range, const QString& text);
    /// The same with the new text already in UTF-8, as work done off the main thread hands it over.
    bool replaceCharactersWithUtf8(notes::TextRange range, const QByteArray& bytes);
    /// How the undo step of a held edit is undone and redone: by the surface, every replacement in one call, or by the
    /// view from its own record of the replacements, a slice per turn, held as the edit was made.
    enum class HeldUndo { inOneCall, inSlices };
    /// Holds the text for one edit made over several turns of the event loop: until `release`, only
    /// `replaceWhileHeld` edits it (pasting, undo and redo are refused, as in a read-only view, and the view reads as
    /// read-only; keys typed wait, a label over the text saying so, and act in order a turn after the release), and
    /// all it replaces is one undo step. False when the view is read-only or held already.
    bool hold(HeldUndo undo = HeldUndo::inOneCall);
    /// Held for an edit, or for the undo or redo of one made `HeldUndo::inSlices`.
    bool isHeld() const { return m_held; }
    /// An undo or redo of an edit held `HeldUndo::inSlices` is under way: the text is held until it ends.
    bool isReplaying() const { return m_replay.has_value(); }
    /// Such an undo or redo makes as many of the edit's replacements per turn as this allows (one at least).
    std::chrono::milliseconds replaySlice{8};
    /// The bytes the view keeps to undo and redo such edits: those of the steps the surface's history still holds.
    qsizetype recordedBytes() const;
    /// One replacement of the held edit, reported like typing; false when the text is not held.
    bool replaceWhileHeld(notes::TextRange range, const QByteArray& bytes);
    /// Ends the held edit: the undo step closes and the text can be edited again.
    void release();
    /// Lines unwrapped until as many resumes as suspends, then wrapped as chosen (the lines in view at once, the
    /// others when idle): a text about to change whole is not laid out meanwhile.
    void suspendWrapping();
    void resumeWrapping();
    /// A text over this many bytes is wrapped only where it shows (the lines in view, the caret's, those a key moves
    /// over): laying out every line of it in the background took a minute of the window's thread for 50 MB. The
    /// lines not laid out yet count one display line each in the scroll bar's range until they show.
    static constexpr qsizetype wrapEverythingBytes = qsizetype(2) << 20;
    bool wrapsOnlyWhatShows() const { return m_wrapsOnlyShown; }
    /// Brings the caret into view, and again after each of the next `paints` paints (which wrap the lines in view)
    /// until it stays put.
    void keepCaretInViewWhileWrapping(int paints);
    static constexpr int kCaretSettlePaints = 16;
    /// Whether the surface has painted since it was made.
    bool hasPainted() const { return m_painted; }
    /// Changes with every change of the text, set whole or edited: a copy read at one revision is still the text
    /// while the revision is the same.
    quint64 revision() const { return m_revision; }
    /// Reports the edits not reported yet now, for a reader that needs them before the end of the action.
    void reportEdits();

    /// An undo step that is not an edit of the text (a document property), on the same undo stack as the
    /// typing. `undo` and `redo` run when the user undoes or redoes past it.
    void registerUndo(std::function<void()> undo, std::function<void()> redo);
    bool isUndoingOrRedoing() const { return m_undoDepth > 0; }

    /// Draws `ranges` with the spelling underline, clearing the previous ones.
    void markMisspellings(const QList<notes::TextRange>& ranges);
    QList<notes::TextRange> markedMisspellings() const;

    /// Accepted dropped files: local files whose type can be read and is refused are left out.
    static QStringList acceptedTextFiles(const QMimeData& data);
    static QList<std::shared_ptr<FilePromiseReceiver>> acceptedTextPromises(const QMimeData& data);

    /// What the wheel does with one event's vertical delta (in the surface's units of 1/120 notch scaled to
    /// 12 per notch) and its modifiers: returns the zoom steps taken, or none when it scrolls.
    std::optional<QList<int>> wheel(ModifierCombo modifiers, double deltaY, bool began, bool ended);

    void setWrapMode(WrapMode mode) override;
    // The edit commands act after the keys that wait for the rest of the text.
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void paste() override;
    void selectAll(bool select = true) override;
    void removeSelectedText() override;

Q_SIGNALS:
    void zoomStepped(int step);
    void filesDropped(const QStringList& paths);
    void filePromisesDropped(const QList<std::shared_ptr<qv::FilePromiseReceiver>>& receivers);
    /// The surface is about to edit the text (once per edit, before it reads changed): what was read of the whole
    /// text is out of date.
    void editStarting();
    /// The edits since the last report as one, in UTF-16: the edited range in the new text and the change in
    /// length. Reported once the text reads as they left it: at the end of the action, or at `reportEdits`.
    void charactersEdited(qv::notes::TextRange edited, qsizetype delta);
    /// Once after the edits of one user action (typing, paste, undo, a replacement) have all been reported.
    void editEnded();
    void selectionMoved();
    /// A part of the text set whole has been added at the end of the surface (no edit: nothing is reported).
    void partArrived(QStringView part);
    /// The last part has arrived (the keys that waited for it follow).
    void arrived();
    /// Keys began to wait for the rest of the text, or have all been handed to it.
    void keysWaitingChanged(bool waiting);
    /// A held edit, or the undo or redo of one, has ended.
    void released();
    /// Escape: a receiver that handles it sets `*handled` (direct connections only).
    void cancelRequested(bool* handled);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    /// Shows `document` (a new one, with the reference it came with) with the settings the surface keeps per document.
    void adoptDocument(void* document);
    void modified(int position, int type, const char* text, int length);
    /// A key whose text is one printable character beyond the basic plane (a surrogate pair), typed as text.
    static bool typesBeyondTheBasicPlane(const QKeyEvent& event);
    void setWholeUtf8Text(const QByteArray& bytes);
    void arriveSlice();
    /// Before the parts after the first: shows the document made for the text, or sizes this one for it now when the
    /// text was edited meanwhile or the made one is not there yet.
    void takeRoom();
    void makeRoomInPlace(qsizetype bytes);
    /// Up to `units` more of the text, cut after a line.
    void appendPart(qsizetype units);
    void appendUnrecorded(const QByteArray& bytes);
    /// A key (or input method event) that waits for the rest of the text, after those waiting already.
    void waitForTheRest(const QEvent& input);
    /// The waiting keys, in order, once the whole text is there.
    void handWaitingKeys();
    void dropWaitingKeys();
    /// Before anything but a key acts on the text while keys wait: the rest first, and the keys.
    void settleWaitingKeys();
    void showArrivalProgress();
    /// Before an edit, a selection or a key that reaches past the text that has arrived.
    void arriveThrough(qsizetype utf16End);
    /// Whether the text is long enough to be wrapped only where it shows; tells the idle gate.
    void updateWrapReach();
    /// Up, Down, Page Up and Page Down in a text wrapped only where it shows: the surface's own moves lay out every line
    /// from the first one not wrapped yet to the end before they move. The view scrolls first and is painted, which
    /// wraps the lines it brings into view, and the caret is placed on them at the column it keeps.
    void moveByDisplayLines(long lines, bool extend);
    /// Any other key that moves the caret in such a text: made unwrapped, the line at the top kept in place, and the
    /// lines in view wrapped again afterwards.
    void moveUnwrapped(QKeyEvent* event);
    /// UTF-16 offset of a byte position of the surface (one at a character boundary).
    qsizetype unitsAt(qsizetype bytePosition) const;
    /// Byte position of a UTF-16 offset, clamped; one inside a surrogate pair gives the pair's start.
    qsizetype bytesAt(qsizetype utf16Offset) const;
    void setDropTargeted(bool targeted);
    void scheduleEditEnd();
    std::optional<std::pair<long, long>> selectionPositions() const;

    struct UndoEntry {
        std::function<void()> undo;
        std::function<void()> redo;
    };
    /// One replacement of an edit held `HeldUndo::inSlices`, in the surface's bytes of the text as it read just before.
    struct HeldReplacement {
        qsizetype from = 0;
        QByteArray removed;
        QByteArray inserted;
    };
    using HeldRecord = std::vector<HeldReplacement>;
    /// Such an edit's step in the surface's history, by its mark's token; `undone` while it is on the redo side.
    struct RecordedStep {
        std::shared_ptr<const HeldRecord> record;
        bool undone = false;
    };
    /// An undo (the replacements undone from the last to the first) or a redo (from the first) of such an edit.
    struct Replay {
        std::shared_ptr<const HeldRecord> record;
        bool undoing = true;
        std::size_t made = 0;
    };
    void replaceHeldBytes(qsizetype from, qsizetype to, const QByteArray& bytes);
    /// Asked from inside the surface's undo or redo, which takes no edit: begun once that has returned.
    void askReplay(int token, bool undoing);
    /// The records of steps the surface's history has let go of: undone, and no redo left.
    void dropUnreachableSteps();
    void beginAskedReplay();
    void replayTurn();
    void endReplay();
    QString heldProgressText() const;
    /// The document the base class made and lets go of when it ends.
    void* m_baseDocument = nullptr;
    std::map<int, UndoEntry> m_undoEntries;
    int m_nextUndoToken = 1;
    int m_undoDepth = 0;
    bool m_settingString = false;
    bool m_held = false;
    /// The record of the edit being held `HeldUndo::inSlices`.
    std::optional<HeldRecord> m_heldRecord;
    std::map<int, RecordedStep> m_recordedSteps;
    std::optional<Replay> m_askedReplay;
    std::optional<Replay> m_replay;
    QTimer m_replayTurn;
    long m_suspendedWrap = 0;
    int m_wrapSuspensions = 0;
    quint64 m_revision = 0;
    bool m_editEndPending = false;
    std::optional<std::pair<long, long>> m_selectionAfterEdit;
    /// The edits not reported yet, merged, in the surface's byte positions: the edited range in the text as it
    /// reads now. Only positions are kept: the units are counted once the text reads as the edits left it.
    struct PendingEdit {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    std::optional<PendingEdit> m_pendingEdit;
    /// The UTF-16 length as of the last report: the change in length of the next one.
    qsizetype m_reportedLength = 0;
    bool m_inModificationNotice = false;
    QList<notes::TextRange> m_misspellings;
    struct Arrival {
        QString text;
        qsizetype handed = 0;  // units of `text` in the surface
        /// The bytes the whole text needs, and the document being made for them.
        qsizetype room = 0;
        QFuture<std::shared_ptr<RoomyDocument>> roomy;
        quint64 revision = 0;  // the text's as it was set
    };
    std::optional<Arrival> m_arrival;
    std::vector<std::unique_ptr<QEvent>> m_waitingKeys;
    QLabel* m_arrivalProgress = nullptr;
    bool m_appendingPart = false;
    QTimer m_arrivalTurn;
    int m_caretSettlePaints = 0;
    bool m_painted = false;
    bool m_caretSettlePending = false;
    bool m_wrapsOnlyShown = false;
    /// The surface's platform layer (its direct pointer), as the idle gate knows it.
    const void* m_layer = nullptr;
    /// The column a move up or down keeps (in pixels), while the caret stays where that move left it.
    std::optional<std::pair<long, long>> m_stickyColumn;
    SteadyNow m_arrivalClock = systemSteadyNow();
};

}  // namespace qv::notesapp
