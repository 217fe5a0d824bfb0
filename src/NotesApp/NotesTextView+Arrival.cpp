#include <algorithm>

#include "NotesApp/NotesTextView.h"

namespace qv::notesapp {

namespace {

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

}  // namespace

void NotesTextView::setString(const QString& text)
{
    const bool wasArriving = isArriving();
    m_arrival.reset();
    m_arrivalTurn.stop();
    if (text.size() <= arrivalWholeUnits) {
        setWholeUtf8Text(text.toUtf8());
        if (wasArriving)
            Q_EMIT arrived();
        return;
    }
    const qsizetype first = partEnd(text, 0, arrivalPartUnits);
    setWholeUtf8Text(QStringView(text).first(first).toUtf8());
    m_arrival = Arrival{text, first};
    // Room for the whole text now: grown part by part, the surface would copy what has arrived into a larger buffer
    // every so often, the whole text in one go at last, its fresh pages with it.
    call(this, SCI_ALLOCATE, estimatedUtf8Size(text));
    // The surface makes its table of display lines when a line first wraps, of every line it holds then, in one go;
    // made now, while it holds one part, each part arriving extends it instead.
    call(this, SCI_SETFOLDEXPANDED, 0, 0);
    call(this, SCI_SETFOLDEXPANDED, 0, 1);
    m_arrivalTurn.start();
}

void NotesTextView::setUtf8Text(const QByteArray& bytes)
{
    const bool wasArriving = isArriving();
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
    if (m_arrival)
        appendPart(unitsToArrive());
}

void NotesTextView::arriveThrough(qsizetype utf16End)
{
    if (m_arrival && utf16End >= utf16Length())
        finishArriving();
}

void NotesTextView::arriveSlice()
{
    const SteadyClock::time_point start = m_arrivalClock();
    do
        appendPart(arrivalPartUnits);
    while (m_arrival && m_arrivalClock() - start < arrivalBudget);
    if (m_arrival)
        m_arrivalTurn.start();
}

void NotesTextView::appendPart(qsizetype units)
{
    Arrival& arrival = *m_arrival;
    const qsizetype end = partEnd(arrival.text, arrival.handed, units);
    const QStringView part = QStringView(arrival.text).sliced(arrival.handed, end - arrival.handed);
    // Keys typed before the part are reported against the text they were typed into.
    reportEdits();
    const QByteArray bytes = part.toUtf8();
    // Not an edit: no undo step, no report, no new revision, whatever the user may do with the text meanwhile.
    const long readOnly = call(this, SCI_GETREADONLY);
    call(this, SCI_SETREADONLY, 0);
    call(this, SCI_SETUNDOCOLLECTION, 0);
    m_appendingPart = true;
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    m_appendingPart = false;
    call(this, SCI_SETUNDOCOLLECTION, 1);
    call(this, SCI_SETREADONLY, readOnly);
    arrival.handed = end;
    m_reportedLength += part.size();
    Q_EMIT partArrived(part);
    if (arrival.handed < arrival.text.size())
        return;
    m_arrival.reset();
    m_arrivalTurn.stop();
    Q_EMIT arrived();
}

}  // namespace qv::notesapp
