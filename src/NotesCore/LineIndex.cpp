#include "NotesCore/LineIndex.h"

#include <algorithm>

namespace qv::notes {

namespace {

// Calls `found(start)` for every line start after a break that begins in [from, to). `text` holds the units
// from `base` on. A CR looks at the unit after it even beyond `to`, so that CR LF counts once as in a whole
// scan.
template <class F>
void scanStarts(QStringView text, qsizetype base, qsizetype from, qsizetype to, F&& found)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    const qsizetype end = std::min(to - base, n);
    for (qsizetype i = from - base; i < end; ++i) {
        const char16_t u = p[i];
        if (u > 0x0D && u != 0x85 && u < 0x2028) [[likely]]
            continue;
        if (!LineIndex::isBreak(u))
            continue;
        if (u == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        found(base + i + 1);
    }
}

// The line starts in [scanStart, scanEnd) of the edited text, read from `span`, which holds the text from
// scanStart to one unit past scanEnd (for a CR that ends the rescanned text). `atEnd`: no start follows.
QList<qsizetype> rescannedStarts(QStringView span, qsizetype scanStart, qsizetype scanEnd, bool atEnd)
{
    QList<qsizetype> middle;
    scanStarts(span, scanStart, scanStart, scanEnd, [&](qsizetype start) {
        if (atEnd || start < scanEnd)
            middle.append(start);
    });
    return middle;
}

// Replaces starts[keep, tail) by `middle` in place; returns the index just after them.
qsizetype spliceStarts(QList<qsizetype>& starts, qsizetype keep, qsizetype tail, const QList<qsizetype>& middle)
{
    const qsizetype n = starts.size();
    const qsizetype oldMiddle = tail - keep;
    const qsizetype newMiddle = middle.size();
    if (newMiddle > oldMiddle) {
        starts.resize(n + newMiddle - oldMiddle);
        std::move_backward(starts.begin() + tail, starts.begin() + n, starts.end());
    } else if (newMiddle < oldMiddle) {
        std::move(starts.begin() + tail, starts.begin() + n, starts.begin() + keep + newMiddle);
        starts.resize(n - (oldMiddle - newMiddle));
    }
    std::copy(middle.cbegin(), middle.cend(), starts.begin() + keep);
    return keep + newMiddle;
}

}  // namespace

LineIndex::LineIndex(QStringView text) : length(text.size())
{
    scanStarts(text, 0, 0, text.size(), [this](qsizetype s) { starts.append(s); });
}

qsizetype LineIndex::lineStartAtOrBefore(qsizetype offset) const
{
    qsizetype lo = 0;
    qsizetype hi = starts.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (offset < starts[mid])
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

qsizetype LineIndex::lineNumber(qsizetype offset) const
{
    if (starts.size() <= 1)
        return 1;
    return lineStartAtOrBefore(std::clamp<qsizetype>(offset, 0, length)) + 1;
}

std::optional<qsizetype> LineIndex::start(qsizetype line) const
{
    if (line < 1 || line > starts.size())
        return std::nullopt;
    return starts[line - 1];
}

std::optional<TextRange> LineIndex::range(qsizetype line) const
{
    if (line < 1 || line > starts.size())
        return std::nullopt;
    const qsizetype from = starts[line - 1];
    const qsizetype to = line < starts.size() ? starts[line] : length;
    return TextRange{from, to - from};
}

void LineIndex::apply(TextRange editedRange, qsizetype delta, QStringView newText)
{
    applyReading(editedRange, delta, newText.size(), [newText](TextRange range) {
        const qsizetype from = std::clamp<qsizetype>(range.location, 0, newText.size());
        return newText.sliced(from, std::clamp<qsizetype>(range.end(), from, newText.size()) - from);
    });
}

void LineIndex::apply(TextRange editedRange, qsizetype delta, qsizetype newLength,
                      const std::function<QString(TextRange)>& read)
{
    applyReading(editedRange, delta, newLength, read);
}

template <class Read>
void LineIndex::applyReading(TextRange editedRange, qsizetype delta, qsizetype newLen, Read&& read)
{
    const qsizetype loc = editedRange.location;
    const qsizetype len = editedRange.length;
    const qsizetype oldLen = len - delta;
    if (newLen != length + delta || loc < 0 || len < 0 || oldLen < 0 || loc + len > newLen || loc + oldLen > length) {
        const auto whole = read(TextRange{0, newLen});
        *this = LineIndex(QStringView(whole));
        return;
    }
    const QList<qsizetype>& s = starts;
    const qsizetype n = s.size();
    const qsizetype k = lineStartAtOrBefore(loc);
    const qsizetype j = std::upper_bound(s.begin(), s.end(), loc + oldLen) - s.begin();
    // One line before the edit: a CR ending it may join an LF typed at the start of the edit.
    const qsizetype scanStart = s[std::max<qsizetype>(k - 1, 0)];
    const qsizetype tail = std::min(j + 1, n);
    const qsizetype scanEnd = j + 1 < n ? s[j + 1] + delta : newLen;

    // One unit past the end, for a CR that ends the rescanned text.
    const auto span = read(TextRange{scanStart, std::min(scanEnd + 1, newLen) - scanStart});
    const QList<qsizetype> middle = rescannedStarts(QStringView(span), scanStart, scanEnd, tail == n);
    // Replace s[keep, tail) by the rescanned starts in place, then shift what follows.
    const qsizetype after = spliceStarts(starts, std::max<qsizetype>(k, 1), tail, middle);
    if (delta != 0) {
        for (auto it = starts.begin() + after; it != starts.end(); ++it)
            *it += delta;
    }
    length = newLen;
}

EditedLineIndex::EditedLineIndex(LineIndex index) : m_index(std::move(index)), m_shiftFrom(m_index.starts.size()) {}

qsizetype EditedLineIndex::lastStartAtOrBefore(qsizetype offset) const
{
    qsizetype lo = 0;
    qsizetype hi = m_index.starts.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (offset < startAt(mid))
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

qsizetype EditedLineIndex::firstStartAfter(qsizetype offset) const
{
    return lastStartAtOrBefore(offset) + 1;
}

qsizetype EditedLineIndex::lineNumber(qsizetype offset) const
{
    if (m_index.starts.size() <= 1)
        return 1;
    return lastStartAtOrBefore(std::clamp<qsizetype>(offset, 0, m_index.length)) + 1;
}

std::optional<qsizetype> EditedLineIndex::start(qsizetype line) const
{
    if (line < 1 || line > m_index.starts.size())
        return std::nullopt;
    return startAt(line - 1);
}

std::optional<TextRange> EditedLineIndex::range(qsizetype line) const
{
    if (line < 1 || line > m_index.starts.size())
        return std::nullopt;
    const qsizetype from = startAt(line - 1);
    const qsizetype to = line < m_index.starts.size() ? startAt(line) : m_index.length;
    return TextRange{from, to - from};
}

void EditedLineIndex::moveShiftTo(qsizetype from) const
{
    if (m_shift != 0) {
        auto* s = m_index.starts.data();
        if (from > m_shiftFrom)
            std::for_each(s + m_shiftFrom, s + from, [shift = m_shift](qsizetype& start) { start += shift; });
        else
            std::for_each(s + from, s + m_shiftFrom, [shift = m_shift](qsizetype& start) { start -= shift; });
    }
    m_shiftFrom = from;
}

const LineIndex& EditedLineIndex::index() const
{
    moveShiftTo(m_index.starts.size());
    m_shift = 0;
    return m_index;
}

void EditedLineIndex::apply(TextRange editedRange, qsizetype delta, qsizetype newLen,
                            const std::function<QString(TextRange)>& read)
{
    const qsizetype loc = editedRange.location;
    const qsizetype len = editedRange.length;
    const qsizetype oldLen = len - delta;
    const qsizetype length = m_index.length;
    if (newLen != length + delta || loc < 0 || len < 0 || oldLen < 0 || loc + len > newLen || loc + oldLen > length) {
        const QString whole = read(TextRange{0, newLen});
        *this = EditedLineIndex(LineIndex(QStringView(whole)));
        return;
    }
    // The same lines as `LineIndex::apply` rescans: one before the edit, the edited ones and one after.
    const qsizetype n = m_index.starts.size();
    const qsizetype k = lastStartAtOrBefore(loc);
    const qsizetype j = firstStartAfter(loc + oldLen);
    const qsizetype scanStart = startAt(std::max<qsizetype>(k - 1, 0));
    const qsizetype tail = std::min(j + 1, n);
    const qsizetype scanEnd = j + 1 < n ? startAt(j + 1) + delta : newLen;
    const QString span = read(TextRange{scanStart, std::min(scanEnd + 1, newLen) - scanStart});
    const QList<qsizetype> middle = rescannedStarts(QStringView(span), scanStart, scanEnd, tail == n);
    // What stays before the rescanned lines holds its values; what follows them keeps (old) pending shift.
    moveShiftTo(tail);
    m_shiftFrom = spliceStarts(m_index.starts, std::max<qsizetype>(k, 1), tail, middle);
    m_shift += delta;
    m_index.length = newLen;
}

void EditedLineIndex::append(QStringView added, bool afterCR)
{
    if (added.isEmpty())
        return;
    const qsizetype base = m_index.length;
    QList<qsizetype>& starts = m_index.starts;
    // The CR's line ended after it; with the LF it ends after the pair.
    if (afterCR && added.front() == u'\n' && starts.size() > 1 && startAt(starts.size() - 1) == base) {
        starts.removeLast();
        m_shiftFrom = std::min(m_shiftFrom, starts.size());
    }
    // Stored as the starts after the pending shift are: without it.
    scanStarts(added, base, base, base + added.size(), [&](qsizetype start) { starts.append(start - m_shift); });
    m_index.length += added.size();
}

LineIndex LineIndex::fromStarts(QList<qsizetype> starts, qsizetype length)
{
    LineIndex index;
    index.starts = std::move(starts);
    index.length = length;
    return index;
}

}  // namespace qv::notes
