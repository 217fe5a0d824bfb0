#include "NotesApp/NotesTextView.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>

#include "NotesApp/SurfaceIdleGate.h"
#include "NotesApp/SurfaceKeyBindings.h"
#include "NotesApp/Utf16Offsets.h"

namespace qv::notesapp {

namespace {
constexpr int kSpellingIndicator = 8;
// Above this many bytes an edit is made unwrapped (see replaceCharactersWithUtf8).
constexpr qsizetype kLargeEditBytes = qsizetype(1) << 20;

// The surface's own accessible interface counts the characters from the start of the text to the caret at
// every caret move, whether or not an assistive tool listens, and Qt makes the interface of every widget it
// shows. While no tool is active the surface gets a plain one; the surface's own is made once one is.
QAccessibleInterface* plainWhileInactive(const QString& key, QObject* object)
{
    if (QAccessible::isActive() || key != QLatin1String(NotesTextView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<NotesTextView*>(object);
    return view ? new QAccessibleWidget(view, QAccessible::EditableText) : nullptr;
}

// An interface made for the other state would stay cached: drop it, and the next query makes the right one.
class AccessibilityWatch final : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool) override
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<NotesTextView*>(widget))
                if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view))
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
};

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(plainWhileInactive);
        QAccessible::installActivationObserver(new AccessibilityWatch);
        return true;
    }();
    Q_UNUSED(installed);
}

// The surface's messages take their numbers as unsigned long and long; positions here are never negative.
long call(const NotesTextView* view, unsigned int message, qsizetype wParam = 0, qsizetype lParam = 0)
{
    return const_cast<NotesTextView*>(view)->SendScintilla(message, static_cast<unsigned long>(wParam),
                                                           static_cast<long>(lParam));
}
}  // namespace

NotesTextView::NotesTextView(QWidget* parent) : QsciScintilla(parent)
{
    installAccessibility();
    // The text is never styled (no lexer: every character shows the default style), so its document keeps no style
    // byte per text byte: half the memory, and half the buffer to size or copy when a long text arrives. The
    // document the base class made stays alive beside it, to be shown again before the base class lets it go.
    m_baseDocument = reinterpret_cast<void*>(SendScintilla(SCI_GETDOCPOINTER));
    SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_baseDocument);
    adoptDocument(reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE))));
    // Its work between events is paced from the first text it is given, typed into or not.
    SurfaceIdleGate::shared();
    m_layer = reinterpret_cast<const void*>(SendScintilla(SCI_GETDIRECTPOINTER));
    setUtf8(true);
    call(this, SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);  // see setWrapMode
    // Shown, annotations (which the editor has none of) make the surface lay out every line an edit inserts, when it
    // wraps, before the edit returns, to find how tall the line's annotation stands.
    setAnnotationDisplay(AnnotationHidden);
    // Edits are taken from the notices the surface gives before it makes them. Its base class answers every
    // after-edit notice with accessibility bookkeeping that counts the characters up to the edit, even with no
    // assistive tool listening, so those notices are never asked for; nor any "performed" bit, since they all
    // carry one.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER);
    setMarginWidth(1, 0);
    setMarginWidth(0, 0);
    setMarginWidth(2, 0);
    setMarginsBackgroundColor(palette().base().color());
    SendScintilla(SCI_SETMARGINLEFT, 0, 4);
    SendScintilla(SCI_SETMARGINRIGHT, 0, 4);
    SendScintilla(SCI_SETEXTRAASCENT, 1);
    SendScintilla(SCI_SETEXTRADESCENT, 1);
    SendScintilla(SCI_INDICSETSTYLE, kSpellingIndicator, INDIC_SQUIGGLE);
    SendScintilla(SCI_INDICSETFORE, kSpellingIndicator, QColor(Qt::red));
    setAcceptDrops(true);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int token, int) {
                if (type & SC_MOD_CONTAINER) {
                    const auto it = m_undoEntries.find(token);
                    if (it == m_undoEntries.end())
                        return;
                    ++m_undoDepth;
                    if (type & SC_PERFORMED_UNDO)
                        it->second.undo();
                    else if (type & SC_PERFORMED_REDO)
                        it->second.redo();
                    --m_undoDepth;
                    return;
                }
                modified(position, type, text, length);
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // The surface reports after the edit has ended; the selection an edit left is reported with the edit.
        if ((updated & SC_UPDATE_SELECTION) && std::exchange(m_selectionAfterEdit, {}) != selectionPositions())
            Q_EMIT selectionMoved();
    });
    SurfaceKeyBindings::clearBuiltInBindings(*this);
    m_arrivalTurn.setSingleShot(true);
    m_arrivalTurn.setInterval(0);
    connect(&m_arrivalTurn, &QTimer::timeout, this, &NotesTextView::arriveSlice);
    m_replayTurn.setSingleShot(true);
    m_replayTurn.setInterval(0);
    connect(&m_replayTurn, &QTimer::timeout, this, &NotesTextView::replayTurn);
}

NotesTextView::~NotesTextView()
{
    SurfaceIdleGate::forget(m_layer);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, m_baseDocument);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_baseDocument);
}

void NotesTextView::adoptDocument(void* document)
{
    // What the surface keeps per document rather than per view goes over to the new one as it was.
    static constexpr std::array<std::pair<unsigned, unsigned>, 9> kPerDocument{{
        {SCI_GETUNDOCOLLECTION, SCI_SETUNDOCOLLECTION},
        {SCI_GETCODEPAGE, SCI_SETCODEPAGE},
        {SCI_GETEOLMODE, SCI_SETEOLMODE},
        {SCI_GETTABWIDTH, SCI_SETTABWIDTH},
        {SCI_GETINDENT, SCI_SETINDENT},
        {SCI_GETUSETABS, SCI_SETUSETABS},
        {SCI_GETTABINDENTS, SCI_SETTABINDENTS},
        {SCI_GETBACKSPACEUNINDENTS, SCI_SETBACKSPACEUNINDENTS},
        {SCI_GETREADONLY, SCI_SETREADONLY},
    }};
    std::array<long, kPerDocument.size()> values{};
    for (std::size_t i = 0; i < kPerDocument.size(); ++i)
        values[i] = SendScintilla(kPerDocument[i].first);
    const long index = SendScintilla(SCI_GETLINECHARACTERINDEX);
    // Shown, the document holds a reference of the view's: the one it came with is handed back.
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    for (std::size_t i = 0; i < kPerDocument.size(); ++i)
        SendScintilla(kPerDocument[i].second, values[i]);
    if (index != SC_LINECHARACTERINDEX_NONE)
        SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, index);
}

QByteArray NotesTextView::utf8() const
{
    // The whole text, the part still to arrive with it; the document it is does not change.
    const_cast<NotesTextView*>(this)->finishArriving();
    QByteArray bytes(utf8Length(), Qt::Uninitialized);
    if (!copyUtf8(0, bytes.size(), bytes.data()))
        return {};
    return bytes;
}

qsizetype NotesTextView::utf8Length() const
{
    return qsizetype(call(this, SCI_GETLENGTH));
}

bool NotesTextView::copyUtf8(qsizetype from, qsizetype size, char* out) const
{
    const qsizetype length = utf8Length();
    if (from < 0 || size < 0 || size > length - from)
        return false;
    // Read on either side of the surface's gap, which stays where the typing is: moving it would move the bytes
    // after the caret here and back at the next key.
    const qsizetype gap = std::clamp<qsizetype>(call(this, SCI_GETGAPPOSITION), 0, length);
    const qsizetype to = from + size;
    for (const auto& [lo, hi] : {std::pair(from, std::min(to, gap)), std::pair(std::max(from, gap), to)}) {
        if (hi <= lo)
            continue;
        const auto* piece = reinterpret_cast<const char*>(call(this, SCI_GETRANGEPOINTER, lo, hi - lo));
        if (!piece)
            return false;
        std::copy_n(piece, hi - lo, out + (lo - from));
    }
    return true;
}

QString NotesTextView::string() const
{
    return QString::fromUtf8(utf8());
}

qsizetype NotesTextView::utf16Length() const
{
    const long lines = call(this, SCI_GETLINECOUNT);
    return qsizetype(call(this, SCI_INDEXPOSITIONFROMLINE, lines, SC_LINECHARACTERINDEX_UTF16));
}

qsizetype NotesTextView::unitsAt(qsizetype bytePosition) const
{
    const auto length = qsizetype(call(this, SCI_GETLENGTH));
    const qsizetype position = std::clamp<qsizetype>(bytePosition, 0, length);
    const long line = call(this, SCI_LINEFROMPOSITION, position);
    const auto lineStart = qsizetype(call(this, SCI_POSITIONFROMLINE, line));
    const auto base = qsizetype(call(this, SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16));
    return base + qsizetype(call(this, SCI_COUNTCODEUNITS, lineStart, position));
}

qsizetype NotesTextView::bytesAt(qsizetype utf16Offset) const
{
    const qsizetype units = std::clamp<qsizetype>(utf16Offset, 0, utf16Length());
    const long line = call(this, SCI_LINEFROMINDEXPOSITION, units, SC_LINECHARACTERINDEX_UTF16);
    const long lines = call(this, SCI_GETLINECOUNT);
    const auto lineStart = qsizetype(call(this, SCI_POSITIONFROMLINE, line));
    const auto lineEnd =
        qsizetype(line + 1 < lines ? call(this, SCI_POSITIONFROMLINE, line + 1) : call(this, SCI_GETLENGTH));
    const auto base = qsizetype(call(this, SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16));
    const auto* bytes = reinterpret_cast<const char*>(call(this, SCI_GETRANGEPOINTER, lineStart, lineEnd - lineStart));
    if (!bytes)
        return lineStart;
    return lineStart + Utf16Offsets::toUtf8(QByteArrayView(bytes, lineEnd - lineStart), units - base);
}

QString NotesTextView::text(notes::TextRange range) const
{
    const qsizetype from = bytesAt(range.location);
    const qsizetype to = std::max(from, bytesAt(range.end()));
    // Copied from either side of the gap, which stays where the typing is.
    QByteArray bytes(to - from, Qt::Uninitialized);
    return copyUtf8(from, bytes.size(), bytes.data()) ? QString::fromUtf8(bytes) : QString();
}

QString NotesTextView::units(notes::TextRange range) const
{
    const qsizetype length = utf16Length();
    const qsizetype lo = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype hi = std::clamp<qsizetype>(range.end(), lo, length);
    const qsizetype from = bytesAt(lo);
    qsizetype to = std::max(from, bytesAt(hi));
    // An end inside a pair: the pair's four bytes are read whole and the half past the end cut off below.
    if (unitsAt(to) < hi)
        to = std::min(utf8Length(), to + 4);
    QByteArray bytes(to - from, Qt::Uninitialized);
    if (!copyUtf8(from, bytes.size(), bytes.data()))
        return {};
    const QString decoded = QString::fromUtf8(bytes);
    const qsizetype skip = std::clamp<qsizetype>(lo - unitsAt(from), 0, decoded.size());
    return decoded.sliced(skip, std::min(hi - lo, decoded.size() - skip));
}

void NotesTextView::setWholeUtf8Text(const QByteArray& bytes)
{
    m_settingString = true;
    // A held edit ends with the text it was making.
    release();
    const bool readOnly = isReadOnly();
    setReadOnly(false);
    // Wrapped, the surface would lay out every line of the new text before returning; unwrapped it takes the
    // text at once and wraps it afterwards, the visible lines first and the others when idle.
    const long wrap = call(this, SCI_GETWRAPMODE);
    call(this, SCI_SETWRAPMODE, SC_WRAP_NONE);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Room for typing: into an empty buffer the surface appends the text with a gap of a few bytes, and the first
    // keys then copy the whole text into a larger buffer. It grows by at least a sixth of the text when it does.
    call(this, SCI_ALLOCATE, bytes.size() + bytes.size() / 6 + 4096);
    SendScintilla(SCI_APPENDTEXT, bytes.size(), bytes.constData());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    // The history's marks went with it, and what they undo (a replacement's record) with them.
    m_undoEntries.clear();
    m_recordedSteps.clear();
    m_askedReplay.reset();
    SendScintilla(SCI_GOTOPOS, 0L);
    call(this, SCI_SETWRAPMODE, wrap);
    setReadOnly(readOnly);
    m_settingString = false;
    ++m_revision;
    m_misspellings.clear();
    // The new text is reported by no edit; one made before it is void.
    m_pendingEdit.reset();
    m_reportedLength = utf16Length();
    updateWrapReach();
}

void NotesTextView::updateWrapReach()
{
    const bool onlyShown = utf8Length() > wrapEverythingBytes;
    if (onlyShown == m_wrapsOnlyShown)
        return;
    m_wrapsOnlyShown = onlyShown;
    SurfaceIdleGate::shared().setIdleWorkAllowed(m_layer, !onlyShown);
}

notes::TextRange NotesTextView::selectedRange() const
{
    const qsizetype from = unitsAt(qsizetype(call(this, SCI_GETSELECTIONSTART)));
    const qsizetype to = unitsAt(qsizetype(call(this, SCI_GETSELECTIONEND)));
    return {from, to - from};
}

void NotesTextView::setSelectedRange(notes::TextRange range)
{
    arriveThrough(range.end());
    SendScintilla(SCI_SETSEL, bytesAt(range.location), bytesAt(range.end()));
    Q_EMIT selectionMoved();
}

void NotesTextView::scrollRangeToVisible(notes::TextRange range)
{
    arriveThrough(range.end());
    const qsizetype from = bytesAt(range.end());
    const qsizetype to = bytesAt(range.location);
    SendScintilla(SCI_SCROLLRANGE, from, to);
    if (call(this, SCI_GETWRAPMODE) == SC_WRAP_NONE || !isVisible())
        return;
    // Wrapped, the lines the scroll brings into view are laid out as they are painted, the top one kept in place, and
    // those above the range may push it out of view: it is scrolled to again over them until it stays put.
    for (int round = 0; round < kCaretSettlePaints; ++round) {
        viewport()->repaint();
        const long before = call(this, SCI_GETFIRSTVISIBLELINE);
        SendScintilla(SCI_SCROLLRANGE, from, to);
        if (call(this, SCI_GETFIRSTVISIBLELINE) == before)
            break;
    }
}

bool NotesTextView::replaceCharacters(notes::TextRange range, const QString& text)
{
    if (isReadOnly())
        return false;
    return replaceCharactersWithUtf8(range, text.toUtf8());
}

bool NotesTextView::replaceCharactersWithUtf8(notes::TextRange range, const QByteArray& replacement)
{
    if (isReadOnly())
        return false;
    arriveThrough(range.end());
    const qsizetype from = bytesAt(range.location);
    const qsizetype to = bytesAt(range.end());
    // Wrapped, the surface would lay out every line of a long edit before returning, as it would a whole text set
    // at once: unwrapped during the edit, it wraps the lines afterwards, those in view first.
    const bool large = std::max<qsizetype>(to - from, replacement.size()) > kLargeEditBytes;
    const long wrap = large ? call(this, SCI_GETWRAPMODE) : SC_WRAP_NONE;
    if (wrap != SC_WRAP_NONE)
        call(this, SCI_SETWRAPMODE, SC_WRAP_NONE);
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, from, to);
    SendScintilla(SCI_REPLACETARGET, replacement.size(), replacement.constData());
    SendScintilla(SCI_ENDUNDOACTION);
    if (wrap != SC_WRAP_NONE)
        call(this, SCI_SETWRAPMODE, wrap);
    return true;
}

void NotesTextView::registerUndo(std::function<void()> undo, std::function<void()> redo)
{
    const int token = m_nextUndoToken++;
    m_undoEntries.emplace(token, UndoEntry{std::move(undo), std::move(redo)});
    SendScintilla(SCI_ADDUNDOACTION, token, 0L);
}

void NotesTextView::markMisspellings(const QList<notes::TextRange>& ranges)
{
    SendScintilla(SCI_SETINDICATORCURRENT, kSpellingIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    for (const notes::TextRange& range : ranges) {
        const qsizetype start = bytesAt(range.location);
        SendScintilla(SCI_INDICATORFILLRANGE, start, bytesAt(range.end()) - start);
    }
    m_misspellings = ranges;
}

QList<notes::TextRange> NotesTextView::markedMisspellings() const
{
    return m_misspellings;
}

void NotesTextView::modified(int position, int type, const char*, int length)
{
    if (m_appendingPart)
        return;
    const bool inserting = type & SC_MOD_BEFOREINSERT;
    if (!inserting && !(type & SC_MOD_BEFOREDELETE))
        return;
    ++m_revision;
    if (!m_misspellings.isEmpty())
        m_misspellings.clear();
    if (m_settingString || length <= 0)
        return;
    // The notice comes before the edit and without the inserted bytes: merge the positions now and count the
    // units once the edit is made.
    const qsizetype at = position;
    const qsizetype removed = inserting ? 0 : length;
    const qsizetype inserted = inserting ? length : 0;
    if (!m_pendingEdit) {
        m_pendingEdit = PendingEdit{at, at + inserted};
    } else {
        // Where the earlier edits ended moves with this one when it lay after it, and to this one's end when
        // this one removed it.
        const qsizetype end = m_pendingEdit->to;
        const qsizetype movedEnd = end <= at ? end : end >= at + removed ? end + inserted - removed : at + inserted;
        m_pendingEdit = PendingEdit{std::min(m_pendingEdit->from, at), std::max(movedEnd, at + inserted)};
    }
    m_inModificationNotice = true;
    Q_EMIT editStarting();
    m_inModificationNotice = false;
    scheduleEditEnd();
}

void NotesTextView::reportEdits()
{
    // Inside the notice the edit is not made yet.
    if (!m_pendingEdit || m_inModificationNotice)
        return;
    const PendingEdit edit = *std::exchange(m_pendingEdit, std::nullopt);
    const qsizetype newLength = utf16Length();
    const qsizetype delta = newLength - std::exchange(m_reportedLength, newLength);
    const qsizetype from = unitsAt(edit.from);
    Q_EMIT charactersEdited({from, unitsAt(edit.to) - from}, delta);
}

std::optional<std::pair<long, long>> NotesTextView::selectionPositions() const
{
    return std::pair(SendScintilla(SCI_GETANCHOR), SendScintilla(SCI_GETCURRENTPOS));
}

void NotesTextView::scheduleEditEnd()
{
    if (m_editEndPending)
        return;
    m_editEndPending = true;
    // The surface reports a replacement as a removal and an insertion; the end of the edit comes once
    // after both.
    QTimer::singleShot(0, this, [this] {
        m_editEndPending = false;
        reportEdits();
        updateWrapReach();
        dropUnreachableSteps();
        m_selectionAfterEdit = selectionPositions();
        Q_EMIT editEnded();
    });
}

void NotesTextView::setWrapMode(WrapMode mode)
{
    QsciScintilla::setWrapMode(mode);
    // Chosen while the wrapping is held: it takes effect when the hold ends.
    if (m_wrapSuspensions > 0) {
        m_suspendedWrap = call(this, SCI_GETWRAPMODE);
        call(this, SCI_SETWRAPMODE, SC_WRAP_NONE);
    }
    // The base class keeps the layout of every line it has laid out when it wraps: memory for each line of a large
    // text once the background wrapping has passed it, and a walk over all of them at every edit. The page in
    // view is what painting and the caret reuse.
    SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
}

}  // namespace qv::notesapp

#include "moc_NotesTextView.cpp"
