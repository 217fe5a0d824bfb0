#include "NotesCore/ChunkedFind.h"

#include <algorithm>

#include "NotesCore/FindReplaceParts.h"

namespace qv::notes {

ChunkedFind::ChunkedFind(QString query, FindOptions options, Direction direction, qsizetype fromUTF16, qsizetype length,
                         qsizetype chunkUnits)
    : m_query(std::move(query)), m_options(options), m_forward(direction == Direction::forward),
      m_length(std::max<qsizetype>(length, 0)), m_from(std::clamp<qsizetype>(fromUTF16, 0, m_length)),
      m_chunk(std::max({chunkUnits, 4 * m_query.size(), qsizetype(16)}))
{
    if (m_query.isEmpty()) {
        m_done = true;
        return;
    }
    // An offset inside a character counts from the character's start; one at either end needs no reading.
    m_floored = m_from == 0 || m_from == m_length;
    m_lo = m_forward ? m_from : 0;
    m_hi = m_forward ? m_length : m_from;
    m_next = m_forward ? m_lo : m_hi;
}

TextRange ChunkedFind::window() const
{
    qsizetype from = 0;
    qsizetype to = 0;
    if (m_forward) {
        // Starts in [m_next, m_next + chunk): the last of them ends a query's length further on.
        from = m_next;
        to = std::min(m_hi, m_next + m_chunk + m_query.size() - 1);
    } else {
        from = std::max(m_lo, m_next - m_chunk);
        to = m_next;
    }
    from = std::max<qsizetype>(0, from - kContext);
    to = std::min(m_length, to + kContext);
    return {from, to - from};
}

void ChunkedFind::step(QStringView units)
{
    if (m_done)
        return;
    const TextRange w = window();
    if (units.size() != w.length) {
        m_done = true;
        return;
    }
    if (!m_floored) {
        m_floored = true;
        const qsizetype floored = w.location + FindReplace::detail::characterFloor(units, m_from - w.location);
        if (floored != m_from) {
            // The window read was for the offset as given: the next step reads the one for its character's start.
            m_from = floored;
            m_lo = m_forward ? m_from : 0;
            m_hi = m_forward ? m_length : m_from;
            m_next = m_forward ? m_lo : m_hi;
            return;
        }
    }
    if (m_forward) {
        const qsizetype end = std::min(m_hi, m_next + m_chunk + m_query.size() - 1);
        if (const auto found =
                FindReplace::detail::firstMatchIn(units, m_query, m_options, m_next - w.location, end - w.location)) {
            m_result = TextRange{found->location + w.location, found->length};
            m_done = true;
            return;
        }
        // No match starts before the chunk's end: one starting later is the next chunk's.
        m_next = std::min(m_hi, m_next + m_chunk);
        if (end >= m_hi)
            endPhase();
    } else {
        const qsizetype start = std::max(m_lo, m_next - m_chunk);
        if (const auto found =
                FindReplace::detail::lastMatchIn(units, m_query, m_options, start - w.location, m_next - w.location)) {
            m_result = TextRange{found->location + w.location, found->length};
            m_done = true;
            return;
        }
        // No match lies wholly after the chunk's start: one still to find ends before a query's length past it.
        if (start <= m_lo)
            return endPhase();
        m_next = std::min(m_next, start + m_query.size() - 1);
    }
}

void ChunkedFind::endPhase()
{
    if (m_wrapped || !m_options.wrapsAround) {
        m_done = true;
        return;
    }
    m_wrapped = true;
    m_lo = m_forward ? 0 : m_from;
    m_hi = m_forward ? m_from : m_length;
    m_next = m_forward ? m_lo : m_hi;
    if (m_forward && m_hi == 0)
        m_done = true;
}

bool isMatchAt(QStringView window, qsizetype windowStart, TextRange range, QStringView query,
               const FindOptions& options)
{
    if (query.isEmpty() || range.length != query.size())
        return false;
    const qsizetype at = range.location - windowStart;
    if (at < 0 || range.end() - windowStart > window.size())
        return false;
    const auto found = FindReplace::detail::firstMatchIn(window, query, options, at, at + range.length);
    return found && found->location == at;
}

}  // namespace qv::notes
