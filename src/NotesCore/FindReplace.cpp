#include "NotesCore/FindReplace.h"

#include <algorithm>
#include <memory>

#include <unicode/uchar.h>

#include "NotesCore/CharacterBoundaries.h"

namespace qv::notes::FindReplace {

namespace {

bool isLetterOrNumber(char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
           || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

class Searcher final {
public:
    Searcher(QStringView text, QStringView query, const FindOptions& options)
        : m_text(text), m_query(query), m_options(options),
          m_cs(options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
    {
    }

    qsizetype size() const { return m_text.size(); }

    const CharacterBoundaries& characters()
    {
        if (!m_characters)
            m_characters = std::make_unique<CharacterBoundaries>(m_text);
        return *m_characters;
    }

    qsizetype fromCharacterOffset(qsizetype offset)
    {
        if (offset <= 0)
            return 0;
        return characters().advance(0, offset);
    }

    qsizetype fromUTF16Offset(qsizetype offset)
    {
        if (offset <= 0)
            return 0;
        if (offset >= size())
            return size();
        return characters().floor(offset);
    }

    // The first accepted occurrence lying wholly in [lo, hi).
    std::optional<TextRange> firstMatch(qsizetype lo, qsizetype hi)
    {
        if (m_query.isEmpty())
            return std::nullopt;
        const QStringView window = m_text.first(hi);
        while (lo < hi) {
            const qsizetype at = window.indexOf(m_query, lo, m_cs);
            if (at < 0)
                return std::nullopt;
            const TextRange found{at, m_query.size()};
            if (isAccepted(found))
                return found;
            lo = characters().following(at);
        }
        return std::nullopt;
    }

    // The last accepted occurrence lying wholly in [lo, hi).
    std::optional<TextRange> lastMatch(qsizetype lo, qsizetype hi)
    {
        if (m_query.isEmpty())
            return std::nullopt;
        while (hi - lo >= m_query.size()) {
            const qsizetype at = m_text.first(hi).lastIndexOf(m_query, hi - m_query.size(), m_cs);
            if (at < lo)
                return std::nullopt;
            const TextRange found{at, m_query.size()};
            if (isAccepted(found))
                return found;
            hi = characters().preceding(found.end());
        }
        return std::nullopt;
    }

private:
    bool isAccepted(TextRange found)
    {
        if (!m_options.wholeWord)
            return true;
        if (found.location > 0 && isLetterOrNumber(firstScalar(characters().floor(found.location - 1))))
            return false;
        if (found.end() < size() && isLetterOrNumber(firstScalar(characters().floor(found.end()))))
            return false;
        return true;
    }

    char32_t firstScalar(qsizetype at) const
    {
        const char16_t u = m_text[at].unicode();
        if (QChar::isHighSurrogate(u) && at + 1 < size() && QChar::isLowSurrogate(m_text[at + 1].unicode()))
            return QChar::surrogateToUcs4(u, m_text[at + 1].unicode());
        return u;
    }

    QStringView m_text;
    QStringView m_query;
    FindOptions m_options;
    Qt::CaseSensitivity m_cs;
    std::unique_ptr<CharacterBoundaries> m_characters;
};

std::optional<TextRange> nextFrom(Searcher& s, qsizetype p, bool wraps)
{
    if (auto found = s.firstMatch(p, s.size()))
        return found;
    if (wraps)
        return s.firstMatch(0, p);
    return std::nullopt;
}

std::optional<TextRange> previousFrom(Searcher& s, qsizetype p, bool wraps)
{
    if (p > 0) {
        if (auto found = s.lastMatch(0, p))
            return found;
    }
    if (wraps)
        return s.lastMatch(p, s.size());
    return std::nullopt;
}

template <class Handler>
qsizetype forEachMatch(QStringView text, QStringView query, const FindOptions& options, Handler&& handler)
{
    Searcher s(text, query, options);
    qsizetype n = 0;
    qsizetype position = 0;
    while (position < s.size()) {
        const auto found = s.firstMatch(position, s.size());
        if (!found)
            break;
        ++n;
        if (!handler(*found))
            break;
        position = found->end();
    }
    return n;
}

}  // namespace

std::optional<TextRange> next(QStringView text, QStringView query, qsizetype fromCharacter, const FindOptions& options)
{
    Searcher s(text, query, options);
    return nextFrom(s, s.fromCharacterOffset(fromCharacter), options.wrapsAround);
}

std::optional<TextRange> nextFromUTF16(QStringView text, QStringView query, qsizetype fromUTF16,
                                       const FindOptions& options)
{
    Searcher s(text, query, options);
    return nextFrom(s, s.fromUTF16Offset(fromUTF16), options.wrapsAround);
}

std::optional<TextRange> previous(QStringView text, QStringView query, qsizetype fromCharacter,
                                  const FindOptions& options)
{
    Searcher s(text, query, options);
    return previousFrom(s, s.fromCharacterOffset(fromCharacter), options.wrapsAround);
}

std::optional<TextRange> previousFromUTF16(QStringView text, QStringView query, qsizetype fromUTF16,
                                           const FindOptions& options)
{
    Searcher s(text, query, options);
    return previousFrom(s, s.fromUTF16Offset(fromUTF16), options.wrapsAround);
}

qsizetype count(QStringView text, QStringView query, const FindOptions& options, qsizetype limit)
{
    if (limit < 1)
        return 0;
    return forEachMatch(text, query, options, [&, seen = qsizetype(0)](TextRange) mutable { return ++seen < limit; });
}

QList<TextRange> allMatches(QStringView text, QStringView query, const FindOptions& options)
{
    QList<TextRange> ranges;
    forEachMatch(text, query, options, [&](TextRange r) {
        ranges.append(r);
        return true;
    });
    return ranges;
}

qsizetype enumerateMatches(QStringView text, QStringView query, const FindOptions& options,
                           const std::function<bool(TextRange)>& handler)
{
    return forEachMatch(text, query, options, handler);
}

std::optional<ReplacedSpan> replaceAllSpan(QStringView text, QStringView query, QStringView replacement,
                                           const FindOptions& options)
{
    Searcher s(text, query, options);
    const auto first = s.firstMatch(0, s.size());
    if (!first)
        return std::nullopt;
    ReplacedSpan span{{}, replacement.toString(), 1};
    qsizetype lastEnd = first->end();
    while (lastEnd < s.size()) {
        const auto found = s.firstMatch(lastEnd, s.size());
        if (!found)
            break;
        span.text += text.sliced(lastEnd, found->location - lastEnd);
        span.text += replacement;
        ++span.count;
        lastEnd = found->end();
    }
    span.range = TextRange{first->location, lastEnd - first->location};
    return span;
}

Replaced replaceAll(QStringView text, QStringView query, QStringView replacement, const FindOptions& options)
{
    const auto span = replaceAllSpan(text, query, replacement, options);
    if (!span)
        return {text.toString(), 0};
    QString result;
    result.reserve(text.size() - span->range.length + span->text.size());
    result += text.first(span->range.location);
    result += span->text;
    result += text.sliced(span->range.end());
    return {std::move(result), span->count};
}

}  // namespace qv::notes::FindReplace
