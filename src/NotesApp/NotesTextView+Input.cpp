#include "NotesApp/NotesTextView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QWheelEvent>

#include "NotesApp/NotesEditorScrollView.h"
#include "NotesApp/SurfaceIdleGate.h"
#include "NotesCore/TextFileTypes.h"
#include "QuorvelleCoreUI/FilePromiseReceiver.h"

namespace qv::notesapp {

namespace {

long surface(NotesTextView* view, unsigned int message, long wParam = 0, long lParam = 0)
{
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// One wheel notch (120 eighths of a degree) counts 12, the amount of one zoom step.
constexpr double kNotchUnits = 12.0;
constexpr double kStepThreshold = 12.0;
}  // namespace

std::optional<QList<int>> NotesTextView::wheel(ModifierCombo modifiers, double deltaY, bool began, bool ended)
{
    if (modifiers != zoomModifier) {
        scrollAccumulation = 0;
        return std::nullopt;
    }
    if (began)
        scrollAccumulation = 0;
    scrollAccumulation += deltaY;
    QList<int> steps;
    while (std::abs(scrollAccumulation) >= kStepThreshold) {
        const int step = scrollAccumulation > 0 ? 1 : -1;
        scrollAccumulation -= kStepThreshold * step;
        steps.append(step);
        Q_EMIT zoomStepped(step);
    }
    if (ended)
        scrollAccumulation = 0;
    return steps;
}

void NotesTextView::wheelEvent(QWheelEvent* event)
{
    const double deltaY =
        !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * kNotchUnits;
    const bool began = event->phase() == Qt::ScrollBegin;
    const bool ended = event->phase() == Qt::ScrollEnd || event->phase() == Qt::ScrollMomentum;
    if (wheel(ModifierCombo::fromQt(event->modifiers()), deltaY, began, ended)) {
        event->accept();
        return;
    }
    QsciScintilla::wheelEvent(event);
}

void NotesTextView::keyPressEvent(QKeyEvent* event)
{
    SurfaceIdleGate::shared().keyArrived();
    // Held for a replacement made over several turns, the text takes the keys once it is whole, in order.
    if (m_held || (!isArriving() && hasWaitingKeys())) {
        waitForTheRest(*event);
        event->accept();
        return;
    }
    const bool toTheEnd =
        event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
    // A key at the end of what has arrived, or one going to the end of the text, acts on the whole text: it waits
    // for the rest, and the keys after it wait behind it, while the parts go on arriving a slice per turn.
    if (isArriving() && (hasWaitingKeys() || toTheEnd || selectedRange().end() >= utf16Length())) {
        waitForTheRest(*event);
        event->accept();
        return;
    }
    if (toTheEnd) {
        // Wrapped, the surface would lay out every line not wrapped yet, up to the end, before moving there: the
        // move is made unwrapped, and the lines are wrapped afterwards, those in view first.
        suspendWrapping();
        QsciScintilla::keyPressEvent(event);
        resumeWrapping();
        keepCaretInViewWhileWrapping(kCaretSettlePaints);
        return;
    }
    if (m_wrapsOnlyShown && surface(this, SCI_GETWRAPMODE) != SC_WRAP_NONE) {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
        const long page = std::max(1L, surface(this, SCI_LINESONSCREEN) - 1);
        const int key = event->key();
        if (plain && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
            const long lines = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : key == Qt::Key_PageUp ? -page : page;
            moveByDisplayLines(lines, modifiers == Qt::ShiftModifier);
            event->accept();
            return;
        }
        // Ctrl+Up and Ctrl+Down scroll a display line and keep the caret inside the view without laying out more.
        const bool scrollsOnly = modifiers == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down);
        if (!scrollsOnly
            && (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End
                || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
            moveUnwrapped(event);
            return;
        }
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bool handled = false;
        Q_EMIT cancelRequested(&handled);
        if (handled) {
            event->accept();
            return;
        }
    }
    if (typesBeyondTheBasicPlane(*event)) {
        // The surface takes a typed character only when its first UTF-16 unit is printable, which half of a
        // surrogate pair never is: an emoji or a mathematical letter would be dropped. The input method's way in
        // takes the whole text, in place of the selection, as one typed step.
        QInputMethodEvent typed;
        typed.setCommitString(event->text());
        QsciScintilla::inputMethodEvent(&typed);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

bool NotesTextView::typesBeyondTheBasicPlane(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.size() < 2 || !text.front().isHighSurrogate() || !text.at(1).isLowSurrogate())
        return false;
    // Text comes with Control or Alt only as AltGr's pair, as the surface itself decides.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (control != alt)
        return false;
    return QChar::isPrint(QChar::surrogateToUcs4(text.front(), text.at(1)));
}

void NotesTextView::inputMethodEvent(QInputMethodEvent* event)
{
    SurfaceIdleGate::shared().keyArrived();
    if (m_held || hasWaitingKeys() || (isArriving() && selectedRange().end() >= utf16Length())) {
        waitForTheRest(*event);
        event->accept();
        return;
    }
    QsciScintilla::inputMethodEvent(event);
}

bool NotesTextView::event(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !hasWaitingKeys())
        return QsciScintilla::event(event);
    // The surface claims the keys it takes itself, which then wait behind the others; a key it leaves to the menus
    // acts once the keys typed before it have.
    const bool handled = QsciScintilla::event(event);
    if (!event->isAccepted())
        settleWaitingKeys();
    return handled;
}

void NotesTextView::mousePressEvent(QMouseEvent* event)
{
    if (hasWaitingKeys()) {
        // The click is on the text as it shows: the view stays there over the waiting keys.
        const long firstLine = SendScintilla(SCI_GETFIRSTVISIBLELINE);
        const long xOffset = SendScintilla(SCI_GETXOFFSET);
        settleWaitingKeys();
        m_caretSettlePaints = 0;
        SendScintilla(SCI_SETFIRSTVISIBLELINE, firstLine);
        SendScintilla(SCI_SETXOFFSET, xOffset);
    }
    QsciScintilla::mousePressEvent(event);
}

void NotesTextView::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    if (hasWaitingKeys())
        showArrivalProgress();
}

void NotesTextView::undo()
{
    settleWaitingKeys();
    QsciScintilla::undo();
    beginAskedReplay();
}

void NotesTextView::redo()
{
    settleWaitingKeys();
    QsciScintilla::redo();
    beginAskedReplay();
}

void NotesTextView::cut()
{
    settleWaitingKeys();
    QsciScintilla::cut();
}

void NotesTextView::copy()
{
    settleWaitingKeys();
    QsciScintilla::copy();
}

void NotesTextView::paste()
{
    settleWaitingKeys();
    QsciScintilla::paste();
}

void NotesTextView::selectAll(bool select)
{
    settleWaitingKeys();
    QsciScintilla::selectAll(select);
}

void NotesTextView::removeSelectedText()
{
    settleWaitingKeys();
    QsciScintilla::removeSelectedText();
}

QStringList NotesTextView::acceptedTextFiles(const QMimeData& data)
{
    if (!data.hasUrls())
        return {};
    QStringList paths;
    const QMimeDatabase database;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        const QFileInfo resolved(QFileInfo(path).canonicalFilePath());
        if (resolved.filePath().isEmpty() || !resolved.exists()) {
            paths.append(path);
            continue;
        }
        const QMimeType type = database.mimeTypeForFile(resolved);
        if (!type.isValid() || notes::TextFileTypes::accepts(type))
            paths.append(path);
    }
    return paths;
}

QList<std::shared_ptr<FilePromiseReceiver>> NotesTextView::acceptedTextPromises(const QMimeData& data)
{
    QList<std::shared_ptr<FilePromiseReceiver>> kept;
    const bool alongsideText = data.hasText();
    for (const auto& receiver : FilePromiseReceiver::receivers(data))
        if (notes::TextFileTypes::accepts(receiver->fileTypes(), alongsideText))
            kept.append(receiver);
    return kept;
}

void NotesTextView::setDropTargeted(bool targeted)
{
    isFileDropTargeted = targeted;
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget())
        if (auto* scroll = qobject_cast<NotesEditorScrollView*>(ancestor)) {
            scroll->setFileDropTargeted(targeted);
            break;
        }
}

void NotesTextView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && (!acceptedTextFiles(*data).isEmpty() || !acceptedTextPromises(*data).isEmpty())) {
        setDropTargeted(true);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void NotesTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (isFileDropTargeted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void NotesTextView::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (isFileDropTargeted) {
        setDropTargeted(false);
        event->accept();
        return;
    }
    QsciScintilla::dragLeaveEvent(event);
}

void NotesTextView::dropEvent(QDropEvent* event)
{
    if (!isFileDropTargeted) {
        settleWaitingKeys();
        QsciScintilla::dropEvent(event);
        return;
    }
    setDropTargeted(false);
    const QMimeData* data = event->mimeData();
    const QStringList files = data ? acceptedTextFiles(*data) : QStringList();
    const auto promises = data ? acceptedTextPromises(*data) : QList<std::shared_ptr<FilePromiseReceiver>>();
    if (files.isEmpty() && promises.isEmpty()) {
        event->ignore();
        return;
    }
    concludesFileDrop = true;
    if (!files.isEmpty())
        Q_EMIT filesDropped(files);
    if (!promises.isEmpty())
        Q_EMIT filePromisesDropped(promises);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    concludesFileDrop = false;
}

void NotesTextView::moveByDisplayLines(long lines, bool extend)
{
    const long lineHeight = std::max(1L, surface(this, SCI_TEXTHEIGHT, 0));
    const long rows = std::max(1L, surface(this, SCI_LINESONSCREEN));
    const long caret = surface(this, SCI_GETCURRENTPOS);
    const long anchor = surface(this, SCI_GETANCHOR);
    const auto rowOf = [&](long position) {
        const long y = surface(this, SCI_POINTYFROMPOSITION, 0, position);
        return y >= 0 ? y / lineHeight : -1 - (-y - 1) / lineHeight;
    };
    long row = rowOf(caret);
    // A move starts from where the caret shows: one out of view is brought into it first.
    if (row < 0 || row >= rows) {
        surface(this, SCI_SCROLLCARET);
        viewport()->repaint();
        row = rowOf(caret);
    }
    const long column = m_stickyColumn && m_stickyColumn->first == caret ? m_stickyColumn->second
                                                                          : surface(this, SCI_POINTXFROMPOSITION, 0, caret);
    long target = row + lines;
    // A page moves the view by as much; a line only when the caret would leave it.
    const long scroll = std::abs(lines) > 1 ? lines : target < 0 ? target : target >= rows ? target - rows + 1 : 0;
    if (scroll != 0) {
        const long before = surface(this, SCI_GETFIRSTVISIBLELINE);
        surface(this, SCI_LINESCROLL, 0, scroll);
        target -= surface(this, SCI_GETFIRSTVISIBLELINE) - before;
        // The lines brought into view are wrapped as they are painted, the line at the top kept there; the caret's
        // place is read off them.
        viewport()->repaint();
    }
    target = std::clamp(target, 0L, rows - 1);
    const long moved = surface(this, SCI_POSITIONFROMPOINT, column, target * lineHeight + lineHeight / 2);
    if (extend)
        surface(this, SCI_SETSEL, anchor, moved);
    else
        surface(this, SCI_SETEMPTYSELECTION, moved);
    surface(this, SCI_SCROLLCARET);
    m_stickyColumn = std::pair(moved, column);
}

void NotesTextView::moveUnwrapped(QKeyEvent* event)
{
    const long firstShown = surface(this, SCI_GETFIRSTVISIBLELINE);
    const long topLine = surface(this, SCI_DOCLINEFROMVISIBLE, firstShown);
    const long subLine = firstShown - surface(this, SCI_VISIBLEFROMDOCLINE, topLine);
    suspendWrapping();
    // Every line one display line now, the view's first line is its line number: kept at the top, the key scrolls
    // from there only when the caret would leave the view.
    surface(this, SCI_ENSUREVISIBLE, topLine);
    surface(this, SCI_SETFIRSTVISIBLELINE, topLine);
    QsciScintilla::keyPressEvent(event);
    const long movedTop = surface(this, SCI_GETFIRSTVISIBLELINE);
    resumeWrapping();
    surface(this, SCI_SETFIRSTVISIBLELINE, movedTop);
    // Painted now, the lines in view are wrapped again from the top one down.
    viewport()->repaint();
    if (movedTop == topLine)
        surface(this, SCI_SETFIRSTVISIBLELINE, surface(this, SCI_VISIBLEFROMDOCLINE, topLine) + subLine);
    keepCaretInViewWhileWrapping(kCaretSettlePaints);
}

void NotesTextView::keepCaretInViewWhileWrapping(int paints)
{
    m_caretSettlePaints = paints;
    SendScintilla(SCI_SCROLLCARET);
}

void NotesTextView::showEvent(QShowEvent* event)
{
    QsciScintilla::showEvent(event);
    if (!m_painted)
        SurfaceIdleGate::shared().surfaceShown(this);
}

void NotesTextView::paintEvent(QPaintEvent* event)
{
    // A paint wraps the lines in view: the caret, brought into view over them before, is brought back over what
    // they take now, after the paint, until it stays put or the paints allowed are spent.
    QsciScintilla::paintEvent(event);
    if (!std::exchange(m_painted, true))
        SurfaceIdleGate::shared().surfacePainted(this);
    if (m_caretSettlePaints <= 0 || m_caretSettlePending)
        return;
    m_caretSettlePending = true;
    QTimer::singleShot(0, this, [this] {
        m_caretSettlePending = false;
        const long before = SendScintilla(SCI_GETFIRSTVISIBLELINE);
        SendScintilla(SCI_SCROLLCARET);
        m_caretSettlePaints = SendScintilla(SCI_GETFIRSTVISIBLELINE) == before ? 0 : m_caretSettlePaints - 1;
    });
}

}  // namespace qv::notesapp
