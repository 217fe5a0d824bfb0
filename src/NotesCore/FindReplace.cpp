#include "NotesCore/FindReplace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/uchar.h>

#include <QVarLengthArray>

#include "NotesCore/EncodingScan.h"
#include "NotesCore/FindReplaceParts.h"
#include "QuorvelleCore/Foundation/CharacterBoundaries.h"
#include "QuorvelleCore/Foundation/HugePages.h"

namespace qv::notes::FindReplace {

namespace {

bool isLetterOrNumber(char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
           || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Qt's case folding of every UTF-16 unit, surrogates left as they are, and for each folded value the units that
// fold to it. Every unit outside the surrogates folds to one outside them, and none but U+FFFD folds to U+FFFD.
struct FoldTable {
    std::array<char16_t, 0x10000> fold{};
    std::vector<std::pair<char16_t, char16_t>> byFolded;  // (folded, unit), sorted

    FoldTable()
    {
        byFolded.reserve(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
            fold[u] = surrogate ? char16_t(u) : char16_t(QChar::toCaseFolded(u));
            byFolded.emplace_back(fold[u], char16_t(u));
        }
        std::sort(byFolded.begin(), byFolded.end());
    }

    QVarLengthArray<char16_t, 4> unitsFoldingTo(char16_t folded) const
    {
        QVarLengthArray<char16_t, 4> units;
        auto it = std::lower_bound(byFolded.begin(), byFolded.end(), std::pair<char16_t, char16_t>(folded, 0));
        for (; it != byFolded.end() && it->first == folded; ++it)
            units.append(it->second);
        return units;
    }
};

const FoldTable& foldTable()
{
    static const FoldTable table;
    return table;
}

// Literal search that finds what QStringView::indexOf finds, case folded or not, for a query without surrogates
// or U+FFFD (Qt compares those by code point, which a unit-wise comparison would not match): text units are
// folded as they are compared, so the text is never copied. Candidates come from the query's first and last
// units, eight positions at a time.
class LiteralMatcher final {
public:
    static bool handles(QStringView query, Qt::CaseSensitivity cs)
    {
        if (query.isEmpty())
            return false;
        if (cs == Qt::CaseSensitive)
            return true;
        return std::none_of(query.begin(), query.end(), [](QChar c) { return c.isSurrogate() || c == QChar(0xFFFD); });
    }

    LiteralMatcher(QStringView query, Qt::CaseSensitivity cs) : m_query(query), m_caseless(cs == Qt::CaseInsensitive)
    {
        const char16_t first = query.first(1).utf16()[0];
        const char16_t last = query.last(1).utf16()[0];
        if (m_caseless) {
            const FoldTable& table = foldTable();
            m_fold = table.fold.data();
            m_folded.resize(query.size());
            for (qsizetype i = 0; i < query.size(); ++i)
                m_folded[i] = m_fold[query.utf16()[i]];
            m_firstUnits = table.unitsFoldingTo(m_fold[first]);
            m_lastUnits = table.unitsFoldingTo(m_fold[last]);
        } else {
            m_firstUnits = {first};
            m_lastUnits = {last};
        }
    }

    // The first occurrence starting at or after `from` and lying wholly in text[0, end); -1 when none.
    qsizetype find(QStringView text, qsizetype from, qsizetype end) const
    {
        qsizetype found = -1;
        scan(text, from, end, [&](qsizetype at) {
            found = at;
            return kStop;
        });
        return found;
    }

    // Hands each occurrence starting at or after `from` and lying wholly in text[0, end) to `hit`, which answers
    // where the next one may start at the earliest (kStop: none). The scan goes on from there in the same pass,
    // so a text dense in matches is read once and never restarted.
    template <class Hit>
    void scan(QStringView text, qsizetype from, qsizetype end, Hit&& hit) const
    {
        const qsizetype m = m_query.size();
        const qsizetype lastStart = end - m;  // inclusive
        qsizetype next = std::max<qsizetype>(from, 0);
        if (next > lastStart)
            return;
        const char16_t* t = text.utf16();
        qsizetype i = next;
#if defined(__SSE2__)
        __m128i firsts[4];
        __m128i lasts[4];
        const qsizetype nf = std::min<qsizetype>(m_firstUnits.size(), 4);
        const qsizetype nl = std::min<qsizetype>(m_lastUnits.size(), 4);
        if (m_firstUnits.size() <= 4 && m_lastUnits.size() <= 4) {
            for (qsizetype k = 0; k < nf; ++k)
                firsts[k] = _mm_set1_epi16(short(m_firstUnits[k]));
            for (qsizetype k = 0; k < nl; ++k)
                lasts[k] = _mm_set1_epi16(short(m_lastUnits[k]));
            for (; i + 8 <= lastStart + 1; i += 8) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + m - 1));
                __m128i ha = _mm_cmpeq_epi16(a, firsts[0]);
                for (qsizetype k = 1; k < nf; ++k)
                    ha = _mm_or_si128(ha, _mm_cmpeq_epi16(a, firsts[k]));
                __m128i hb = _mm_cmpeq_epi16(b, lasts[0]);
                for (qsizetype k = 1; k < nl; ++k)
                    hb = _mm_or_si128(hb, _mm_cmpeq_epi16(b, lasts[k]));
                unsigned bits = unsigned(_mm_movemask_epi8(_mm_and_si128(ha, hb)));
                while (bits) {
                    const qsizetype at = i + std::countr_zero(bits) / 2;
                    bits &= bits - 1;
                    bits &= bits - 1;  // two mask bits per unit
                    if (at < next || !matchesAt(t + at))
                        continue;
                    next = hit(at);
                    if (next > lastStart)
                        return;
                }
                // A match can reach past this block: the next block starts where the next match may.
                if (next > i + 8)
                    i = next - 8;
            }
        }
#endif
        for (i = std::max(i, next); i <= lastStart;) {
            if (!matchesAt(t + i)) {
                ++i;
                continue;
            }
            next = hit(i);
            if (next > lastStart)
                return;
            i = next;
        }
    }

    static constexpr qsizetype kStop = std::numeric_limits<qsizetype>::max();

private:
    bool matchesAt(const char16_t* at) const
    {
        const qsizetype m = m_query.size();
        if (!m_caseless)
            return std::equal(at, at + m, m_query.utf16());
        for (qsizetype k = 0; k < m; ++k) {
            if (m_fold[at[k]] != m_folded[k])
                return false;
        }
        return true;
    }

    QStringView m_query;
    bool m_caseless = false;
    const char16_t* m_fold = nullptr;
    QVarLengthArray<char16_t, 64> m_folded;
    QVarLengthArray<char16_t, 4> m_firstUnits;
    QVarLengthArray<char16_t, 4> m_lastUnits;
};

class Searcher final {
public:
    Searcher(QStringView text, QStringView query, const FindOptions& options)
        : m_text(text), m_query(query), m_options(options),
          m_cs(options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive)
    {
        if (LiteralMatcher::handles(query, m_cs))
            m_matcher.emplace(query, m_cs);
    }

    qsizetype size() const { return m_text.size(); }

    // The literal matcher when each of its occurrences is a match (no word bounds); null otherwise.
    const LiteralMatcher* literalMatcher() const
    {
        if (!m_matcher || m_options.wholeWord || m_query.isEmpty())
            return nullptr;
        return &*m_matcher;
    }

    // Every match from the start in one pass, when each occurrence is one (no word bounds) and the literal
    // matcher takes the query; false when this search needs the general path.
    template <class Handler>
    bool scanAll(Handler&& handler, qsizetype& n)
    {
        if (!m_matcher || m_options.wholeWord || m_query.isEmpty())
            return false;
        const qsizetype m = m_query.size();
        m_matcher->scan(m_text, 0, m_text.size(), [&](qsizetype at) {
            ++n;
            return handler(TextRange{at, m}) ? at + m : LiteralMatcher::kStop;
        });
        return true;
    }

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
            const qsizetype at = m_matcher ? m_matcher->find(m_text, lo, hi) : window.indexOf(m_query, lo, m_cs);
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
    std::optional<LiteralMatcher> m_matcher;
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
    if (s.scanAll(handler, n))
        return n;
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
    // One pass over the text: counting first would read a large text twice, the second time from memory rather
    // than from the cache. The list doubles as it fills; a long one is a fresh mapping each time, whose first-touch
    // faults would cost more than the search, so it asks for huge pages before it is written.
    QList<TextRange> ranges;
    forEachMatch(text, query, options, [&](TextRange r) {
        if (ranges.size() == ranges.capacity()) {
            QList<TextRange> larger;
            larger.reserve(std::max<qsizetype>(1024, ranges.capacity() * 2));
            qv::adviseHugePages(larger.data(), size_t(larger.capacity()) * sizeof(TextRange), kTextHugePagesMinimum);
            larger.append(ranges);
            ranges.swap(larger);
        }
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

namespace {

using detail::partsFor;
using detail::runParts;

// The literal matches in order, each part of the text scanned on its own from its start. Where the last match
// so far reaches into the next part, that part is scanned again from the match's end until it meets one of its
// own matches, from which on the two agree.
std::vector<qsizetype> literalStarts(QStringView text, qsizetype m, const LiteralMatcher& matcher)
{
    const qsizetype n = text.size();
    const int parts = partsFor(n);
    const auto bound = [&](int k) { return n * k / parts; };
    const auto scanEnd = [&](int k) { return std::min(n, bound(k + 1) + m - 1); };
    std::vector<std::vector<qsizetype>> found(static_cast<size_t>(parts));
    runParts(parts, [&](int k) {
        matcher.scan(text, bound(k), scanEnd(k), [&](qsizetype at) {
            found[size_t(k)].push_back(at);
            return at + m;
        });
    });
    std::vector<qsizetype> starts = std::move(found[0]);
    for (int k = 1; k < parts; ++k) {
        const std::vector<qsizetype>& own = found[size_t(k)];
        const qsizetype from = starts.empty() ? 0 : starts.back() + m;
        auto agreed = own.begin();
        if (from > bound(k)) {
            bool met = false;
            matcher.scan(text, from, scanEnd(k), [&](qsizetype at) {
                agreed = std::lower_bound(agreed, own.end(), at);
                if (agreed != own.end() && *agreed == at) {
                    met = true;
                    return LiteralMatcher::kStop;
                }
                starts.push_back(at);
                return at + m;
            });
            if (!met)
                agreed = own.end();
        }
        starts.insert(starts.end(), agreed, own.end());
    }
    return starts;
}

}  // namespace

std::vector<qsizetype> detail::replaceAllStarts(QStringView text, QStringView query, const FindOptions& options)
{
    Searcher s(text, query, options);
    if (const LiteralMatcher* matcher = s.literalMatcher())
        return literalStarts(text, query.size(), *matcher);
    std::vector<qsizetype> starts;
    forEachMatch(text, query, options, [&](TextRange r) {
        starts.push_back(r.location);
        return true;
    });
    return starts;
}

std::optional<TextRange> detail::firstMatchIn(QStringView text, QStringView query, const FindOptions& options,
                                              qsizetype lo, qsizetype hi)
{
    Searcher s(text, query, options);
    return s.firstMatch(std::clamp<qsizetype>(lo, 0, text.size()), std::clamp<qsizetype>(hi, 0, text.size()));
}

std::optional<TextRange> detail::lastMatchIn(QStringView text, QStringView query, const FindOptions& options,
                                             qsizetype lo, qsizetype hi)
{
    Searcher s(text, query, options);
    return s.lastMatch(std::clamp<qsizetype>(lo, 0, text.size()), std::clamp<qsizetype>(hi, 0, text.size()));
}

qsizetype detail::characterFloor(QStringView text, qsizetype offset)
{
    Searcher s(text, {}, {});
    return s.fromUTF16Offset(offset);
}

}  // namespace qv::notes::FindReplace
