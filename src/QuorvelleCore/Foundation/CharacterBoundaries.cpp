#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

#include <algorithm>

#include <unicode/ubrk.h>

namespace qv {

struct CharacterBoundaries::Iterator {
    UBreakIterator* handle = nullptr;
    ~Iterator()
    {
        if (handle)
            ubrk_close(handle);
    }
};

CharacterBoundaries::CharacterBoundaries(QStringView text)
    : m_iterator(std::make_unique<Iterator>()), m_size(text.size())
{
    UErrorCode status = U_ZERO_ERROR;
    m_iterator->handle =
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status)) {
        m_iterator->handle = nullptr;  // ICU without break data: every code unit counts as a character
    }
}

CharacterBoundaries::~CharacterBoundaries() = default;

bool CharacterBoundaries::isBoundary(qsizetype offset) const
{
    if (offset <= 0 || offset >= m_size)
        return true;
    return !m_iterator->handle || ubrk_isBoundary(m_iterator->handle, int32_t(offset));
}

qsizetype CharacterBoundaries::floor(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    if (offset >= m_size)
        return m_size;
    return isBoundary(offset) ? offset : preceding(offset);
}

qsizetype CharacterBoundaries::following(qsizetype offset) const
{
    if (offset >= m_size)
        return m_size;
    if (offset < 0)
        return 0;
    if (!m_iterator->handle)
        return offset + 1;
    const int32_t next = ubrk_following(m_iterator->handle, int32_t(offset));
    return next == UBRK_DONE ? m_size : next;
}

qsizetype CharacterBoundaries::preceding(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    if (offset > m_size)
        return m_size;
    if (!m_iterator->handle)
        return offset - 1;
    const int32_t previous = ubrk_preceding(m_iterator->handle, int32_t(offset));
    return previous == UBRK_DONE ? 0 : previous;
}

qsizetype CharacterBoundaries::count(qsizetype from, qsizetype to) const
{
    to = std::min(to, m_size);
    if (from >= to)
        return 0;
    if (!m_iterator->handle)
        return to - std::max<qsizetype>(from, 0);
    // One random-access step, then sequential ones, which ICU answers much faster.
    qsizetype n = 1;
    for (qsizetype at = following(from); at < to; ++n) {
        const int32_t next = ubrk_next(m_iterator->handle);
        at = next == UBRK_DONE ? m_size : next;
    }
    return n;
}

qsizetype CharacterBoundaries::advance(qsizetype from, qsizetype characters) const
{
    if (characters <= 0 || from >= m_size)
        return std::clamp<qsizetype>(from, 0, m_size);
    if (!m_iterator->handle)
        return std::min(m_size, std::max<qsizetype>(from, 0) + characters);
    qsizetype at = following(from);
    for (qsizetype i = 1; i < characters && at < m_size; ++i) {
        const int32_t next = ubrk_next(m_iterator->handle);
        at = next == UBRK_DONE ? m_size : next;
    }
    return at;
}

}  // namespace qv
