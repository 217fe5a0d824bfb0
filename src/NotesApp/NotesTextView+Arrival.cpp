#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/NotesTextView.h"
#include "QuorvelleCore/Foundation/HeapAhead.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

namespace qv::notesapp {

namespace {

constexpr std::size_t kArrivalHeapAhead = std::size_t(16) << 20;
constexpr std::size_t kArrivalHeapAheadAtMost = std::size_t(31) << 20;

long call(NotesTextView* view, unsigned int message, qsizetype wParam = 0, qsizetype lParam = 0)
{
    return view->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

// The end of the part of `text` that starts at `from`: after its last LF, so that the surface is handed whole lines;
// a line longer than a part is cut where it splits neither a surrogate pair nor a CR LF.
qsizetype partEnd(QStringView text, qsizetype from, qsizetype units)
{
    const qsizetype limit = std::min(text.size(), from + units);
    if (limit == text.size())
        return limit;
    const qsizetype newline = text.sliced(from, limit - from).lastIndexOf(u'\n');
    if (newline >= 0)
        return from + newline + 1;
    qsizetype cut = limit;
    while (cut > from + 1 && (text[cut - 1].isHighSurrogate() || text[cut - 1] == u'\r'))
        --cut;
    return cut;
}

// The UTF-8 size of a long text, from samples spread over it, with room to spare: mostly ASCII or mostly not, the
// surface's buffer then takes it without growing.
qsizetype estimatedUtf8Size(QStringView text)
{
    constexpr qsizetype kSamples = 64;
    constexpr qsizetype kSampleUnits = 4096;
    qsizetype units = 0;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < kSamples; ++i) {
        const QStringView sample = text.sliced(text.size() / kSamples * i)
                                       .first(std::min(kSampleUnits, text.size() - text.size() / kSamples * i));
        for (const QChar unit : sample)
            bytes += unit.unicode() < 0x80 ? 1 : unit.unicode() < 0x800 || unit.isSurrogate() ? 2 : 3;
        units += sample.size();
    }
    const qsizetype estimate = qsizetype(double(text.size()) * double(bytes) / double(std::max<qsizetype>(units, 1)));
    return std::min(estimate + estimate / 16, text.size() * 3) + 4096;
}

// A view never shown, kept for the life of the process, that documents are made through on workers: the component's
// loader message makes a new document and sizes its buffer, and touches nothing of the view it is sent to.
QsciScintillaBase* documentMaker()
{
    static auto* const maker = new QsciScintillaBase;
    return maker;
}

}  // namespace

// The editing component's loader: a document made apart from any view, to be shown by one. Implemented inside the
// component only, so it is declared outside an unnamed namespace: there the compiler, seeing no class that implements
// it, took its calls for calls of pure functions.
class SurfaceLoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~SurfaceLoader() = default;
};

// A new document without styles whose buffer holds a given number of bytes, its pages backed on the worker that made
// it: sized on the window's thread, a buffer for 50 MB took over half a second there, most of it the first touch of
// its pages. Let go of unless taken.
class RoomyDocument {
public:
    explicit RoomyDocument(SurfaceLoader* loader) : m_loader(loader) {}
    ~RoomyDocument()
    {
        if (m_loader)
            m_loader->Release();
    }
    RoomyDocument(const RoomyDocument&) = delete;
    RoomyDocument& operator=(const RoomyDocument&) = delete;
    /// The document, with the one reference it has.
    void* take() { return m_loader ? std::exchange(m_loader, nullptr)->ConvertToDocument() : nullptr; }

private:
    SurfaceLoader* m_loader;
};

namespace {

QFuture<std::shared_ptr<RoomyDocument>> makeRoomyDocument(qsizetype bytes)
{
    QsciScintillaBase* maker = documentMaker();
    return QtConcurrent::run([maker, bytes] {
        auto* loader = reinterpret_cast<SurfaceLoader*>(
            maker->SendScintilla(QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(bytes),
                                 long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
        return loader ? std::make_shared<RoomyDocument>(loader) : std::shared_ptr<RoomyDocument>();
    });
}

}  // namespace

void NotesTextView::setString(const QString& text)
{
    const bool wasArriving = isArriving();
    // Typed into the text this one replaces whole.
    dropWaitingKeys();
    m_arrival.reset();
    m_arrivalTurn.stop();
    if (text.size() <= arrivalWholeUnits) {
        setWholeUtf8Text(text.toUtf8());
        if (wasArriving)
            Q_EMIT arrived();
        return;
    }
    // The surface's tables of lines, and the window's first paint with them, take fresh memory from here on: some
    // 60 bytes a line of it over the whole arrival, backed by a worker that a busy machine may leave waiting.
    keepHeapAhead(std::size_t(std::clamp<qsizetype>(text.size(), kArrivalHeapAhead, kArrivalHeapAheadAtMost)));
    const qsizetype first = partEnd(text, 0, arrivalPartUnits);
    setWholeUtf8Text(QStringView(text).first(first).toUtf8());
    m_arrival = Arrival{text, first};
    // Room for the whole text before the next part: grown part by part, the surface would copy what has arrived into
    // a larger buffer every so often, the whole text in one go at last, its fresh pages with it.
    m_arrival->room = estimatedUtf8Size(text);
    m_arrival->revision = m_revision;
    if (m_arrival->room < roomyDocumentBytes) {
        makeRoomInPlace(m_arrival->room);
        m_arrivalTurn.start();
        return;
    }
    m_arrival->roomy = makeRoomyDocument(m_arrival->room);
    // A text set again meanwhile waits for its own document.
    whenFinished(m_arrival->roomy, this, [this](auto) {
        if (m_arrival)
            m_arrivalTurn.start();
    });
}

void NotesTextView::makeRoomInPlace(qsizetype bytes)
{
    call(this, SCI_ALLOCATE, bytes);
    // The surface makes its table of display lines when a line first wraps, of every line it holds then, in one go;
    // made now, while it holds one part, each part arriving extends it instead.
    call(this, SCI_SETFOLDEXPANDED, 0, 0);
    call(this, SCI_SETFOLDEXPANDED, 0, 1);
}

void NotesTextView::takeRoom()
{
    Arrival& arrival = *m_arrival;
    if (!arrival.roomy.isValid())
        return;
    const QFuture<std::shared_ptr<RoomyDocument>> roomy = std::exchange(arrival.roomy, {});
    void* document =
        roomy.isFinished() && roomy.resultCount() > 0 && roomy.result() && !m_held ? roomy.result()->take() : nullptr;
    if (!document) {
        makeRoomInPlace(arrival.room);
        return;
    }
    // The first part, as it reads, goes over with where the caret and the view stand in it.
    QByteArray bytes(utf8Length(), Qt::Uninitialized);
    if (!copyUtf8(0, bytes.size(), bytes.data())) {
        call(this, SCI_RELEASEDOCUMENT, 0, reinterpret_cast<qsizetype>(document));
        makeRoomInPlace(arrival.room);
        return;
    }
    const bool edited = m_revision != arrival.revision || call(this, SCI_CANUNDO);
    const long anchor = call(this, SCI_GETANCHOR);
    const long caret = call(this, SCI_GETCURRENTPOS);
    const long firstLine = call(this, SCI_GETFIRSTVISIBLELINE);
    const long xOffset = call(this, SCI_GETXOFFSET);
    adoptDocument(document);
    if (!edited) {
        appendUnrecorded(bytes);
        call(this, SCI_EMPTYUNDOBUFFER);
    } else {
        // Keys typed into the first part before its document was there: the room made in place instead would fault
        // in the whole text's fresh pages on this thread (some 400 ms for 50 MB). The part goes over as it arrived and
        // what the keys made of it as one undo step over it, reported as no edit, since the text reads as before.
        const QByteArray arrived = QStringView(arrival.text).first(arrival.handed).toUtf8();
        appendUnrecorded(arrived);
        call(this, SCI_EMPTYUNDOBUFFER);
        const auto common = std::ranges::mismatch(arrived, bytes);
        qsizetype prefix = common.in1 - arrived.begin();
        // Cut at a character's start, so that neither side of the step holds half a character.
        while (prefix > 0 && prefix < arrived.size() && (uchar(arrived[prefix]) & 0xC0) == 0x80)
            --prefix;
        qsizetype suffix = 0;
        const qsizetype most = std::min(arrived.size(), bytes.size()) - prefix;
        while (suffix < most && arrived[arrived.size() - 1 - suffix] == bytes[bytes.size() - 1 - suffix])
            ++suffix;
        while (suffix > 0 && (uchar(arrived[arrived.size() - suffix]) & 0xC0) == 0x80)
            --suffix;
        const long readOnly = call(this, SCI_GETREADONLY);
        call(this, SCI_SETREADONLY, 0);
        m_appendingPart = true;
        call(this, SCI_BEGINUNDOACTION);
        call(this, SCI_SETTARGETRANGE, prefix, arrived.size() - suffix);
        SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size() - prefix - suffix),
                      bytes.constData() + prefix);
        call(this, SCI_ENDUNDOACTION);
        m_appendingPart = false;
        call(this, SCI_SETREADONLY, readOnly);
    }
    call(this, SCI_SETSEL, anchor, caret);
    call(this, SCI_SETFIRSTVISIBLELINE, firstLine);
    call(this, SCI_SETXOFFSET, xOffset);
    // Marks live in the document.
    if (!m_misspellings.isEmpty())
        markMisspellings(m_misspellings);
    makeRoomInPlace(arrival.room);
}

void NotesTextView::setUtf8Text(const QByteArray& bytes)
{
    const bool wasArriving = isArriving();
    dropWaitingKeys();
    m_arrival.reset();
    m_arrivalTurn.stop();
    setWholeUtf8Text(bytes);
    if (wasArriving)
        Q_EMIT arrived();
}

qsizetype NotesTextView::unitsToArrive() const
{
    return m_arrival ? m_arrival->text.size() - m_arrival->handed : 0;
}

void NotesTextView::finishArriving()
{
    if (!m_arrival)
        return;
    takeRoom();
    appendPart(unitsToArrive());
}

void NotesTextView::arriveThrough(qsizetype utf16End)
{
    if (m_arrival && (utf16End >= utf16Length() || hasWaitingKeys()))
        finishArriving();
}

void NotesTextView::settleWaitingKeys()
{
    if (!hasWaitingKeys())
        return;
    if (isArriving())
        finishArriving();
    // Released a turn ago, the keys typed while the text was held act before what comes after them.
    else if (!m_held)
        handWaitingKeys();
}

void NotesTextView::waitForTheRest(const QEvent& input)
{
    m_waitingKeys.emplace_back(input.clone());
    if (m_waitingKeys.size() > 1)
        return;
    showArrivalProgress();
    Q_EMIT keysWaitingChanged(true);
}

void NotesTextView::handWaitingKeys()
{
    if (m_waitingKeys.empty())
        return;
    auto waiting = std::exchange(m_waitingKeys, {});
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        // A text set whole again meanwhile has arrived or arrives anew: the keys left wait for that one.
        if (isArriving()) {
            for (; i < waiting.size(); ++i)
                m_waitingKeys.push_back(std::move(waiting[i]));
            showArrivalProgress();
            return;
        }
        QEvent& input = *waiting[i];
        if (input.type() == QEvent::KeyPress)
            keyPressEvent(static_cast<QKeyEvent*>(&input));
        else if (input.type() == QEvent::InputMethod)
            inputMethodEvent(static_cast<QInputMethodEvent*>(&input));
    }
    if (m_arrivalProgress)
        m_arrivalProgress->hide();
    Q_EMIT keysWaitingChanged(false);
}

void NotesTextView::dropWaitingKeys()
{
    if (m_waitingKeys.empty())
        return;
    m_waitingKeys.clear();
    if (m_arrivalProgress)
        m_arrivalProgress->hide();
    Q_EMIT keysWaitingChanged(false);
}

void NotesTextView::showArrivalProgress()
{
    if (!m_arrival && !m_held)
        return;
    if (!m_arrivalProgress) {
        m_arrivalProgress = new QLabel(this);
        m_arrivalProgress->setObjectName(QStringLiteral("notesArrivalProgress"));
        m_arrivalProgress->setAutoFillBackground(true);
        m_arrivalProgress->setFrameShape(QFrame::StyledPanel);
        m_arrivalProgress->setMargin(4);
    }
    const QString shown =
        m_arrival ? L::string(QStringLiteral("notes.arrival.progress"))
                        .arg(int(qint64(m_arrival->handed) * 100 / std::max<qsizetype>(m_arrival->text.size(), 1)))
                  : heldProgressText();
    if (m_arrivalProgress->text() != shown) {
        m_arrivalProgress->setText(shown);
        m_arrivalProgress->setAccessibleName(shown);
        m_arrivalProgress->adjustSize();
    }
    const QRect area = viewport()->geometry();
    m_arrivalProgress->move(area.right() - m_arrivalProgress->width() - 8,
                            area.bottom() - m_arrivalProgress->height() - 8);
    m_arrivalProgress->show();
    m_arrivalProgress->raise();
}

void NotesTextView::arriveSlice()
{
    if (!m_arrival)
        return;
    // Woken before its document is made, the arrival waits for it.
    if (m_arrival->roomy.isValid() && !m_arrival->roomy.isFinished())
        return;
    takeRoom();
    // The surface's tables of lines grow by copying themselves into larger blocks as the parts arrive.
    keepHeapAhead(kArrivalHeapAhead);
    const SteadyClock::time_point start = m_arrivalClock();
    do
        appendPart(arrivalPartUnits);
    while (m_arrival && m_arrivalClock() - start < arrivalBudget);
    if (!m_arrival)
        return;
    if (hasWaitingKeys())
        showArrivalProgress();
    m_arrivalTurn.start();
}

// Not an edit: no undo step, no report, no new revision, whatever the user may do with the text meanwhile.
void NotesTextView::appendUnrecorded(const QByteArray& bytes)
{
    const long readOnly = call(this, SCI_GETREADONLY);
    call(this, SCI_SETREADONLY, 0);
    call(this, SCI_SETUNDOCOLLECTION, 0);
    m_appendingPart = true;
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    m_appendingPart = false;
    call(this, SCI_SETUNDOCOLLECTION, 1);
    call(this, SCI_SETREADONLY, readOnly);
}

void NotesTextView::appendPart(qsizetype units)
{
    Arrival& arrival = *m_arrival;
    const qsizetype end = partEnd(arrival.text, arrival.handed, units);
    const QStringView part = QStringView(arrival.text).sliced(arrival.handed, end - arrival.handed);
    // Keys typed before the part are reported against the text they were typed into.
    reportEdits();
    const QByteArray bytes = part.toUtf8();
    appendUnrecorded(bytes);
    updateWrapReach();
    arrival.handed = end;
    m_reportedLength += part.size();
    Q_EMIT partArrived(part);
    if (arrival.handed < arrival.text.size())
        return;
    m_arrival.reset();
    m_arrivalTurn.stop();
    Q_EMIT arrived();
    handWaitingKeys();
}

}  // namespace qv::notesapp
