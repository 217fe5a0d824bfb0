#include "NotesCore/EncodingScan.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QuorvelleCore/Foundation/HugePages.h"
#include "QuorvelleCore/Foundation/Windows1252.h"

namespace qv::notes {

namespace {

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Nonzero when some byte of the word is below n (n <= 128).
constexpr quint64 hasByteBelow(quint64 word, quint64 n)
{
    return (word - 0x0101010101010101ULL * n) & ~word & 0x8080808080808080ULL;
}

// The length of a UTF-8 sequence from its lead byte and the range its second byte must lie in; 0 for a byte
// that cannot lead (Unicode's table of well-formed sequences).
struct Lead {
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Lead computeLead(unsigned char b)
{
    if (b < 0x80)
        return {1};
    if (b >= 0xC2 && b <= 0xDF)
        return {2};
    if (b >= 0xE0 && b <= 0xEF)
        return {3, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {4, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

constexpr std::array<Lead, 256> kLeads = [] {
    std::array<Lead, 256> table{};
    for (unsigned b = 0; b < 256; ++b)
        table[b] = computeLead(static_cast<unsigned char>(b));
    return table;
}();

inline const Lead& leadOf(unsigned char b)
{
    return kLeads[b];
}

#if defined(__SSE2__)
// Sixteen bytes widened to units; how many of them, from the first, are ASCII.
inline int widenAsciiRun16(const unsigned char* s, char16_t* out)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    return high ? std::countr_zero(high) : 16;
}
#endif

}  // namespace

// ---- scan

void EncodingScan::feed(QByteArrayView chunk)
{
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const qsizetype n = chunk.size();
    for (qsizetype i = 0; i < n && m_size + i < 3; ++i)
        m_head[m_size + i] = p[i];
    qsizetype i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // A run of bytes that are neither zero nor, while UTF-8 is still possible, above ASCII moves only the
        // UTF-8 count: skipped sixteen at a time up to the first byte that needs a look.
        if (i + 16 <= n && (m_utf8Need == 0 || !m_utf8Valid)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            unsigned stop = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
            if (m_utf8Valid)
                stop |= unsigned(_mm_movemask_epi8(v));
            const int run = stop ? std::countr_zero(stop) : 16;
            if (run > 0) {
                if (m_utf8Valid)
                    m_utf8Units += run;
                i += run;
                continue;
            }
        }
#endif
        // Eight bytes without a zero: only the UTF-8 count moves, when they are ASCII or UTF-8 is out.
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (!hasByteBelow(word, 1)) {
                if (!m_utf8Valid) {
                    i += 8;
                    continue;
                }
                if (m_utf8Need == 0 && (word & 0x8080808080808080ULL) == 0) {
                    m_utf8Units += 8;
                    i += 8;
                    continue;
                }
            }
        }
        const unsigned char b = p[i];
        // A whole sequence inside the chunk is checked at once; its continuation bytes are never zero.
        if (b >= 0x80 && m_utf8Valid && m_utf8Need == 0 && i + 4 <= n) {
            const Lead& lead = leadOf(b);
            bool ok = lead.length > 1 && p[i + 1] >= lead.low && p[i + 1] <= lead.high;
            for (int k = 2; ok && k < lead.length; ++k)
                ok = (p[i + k] & 0xC0) == 0x80;
            if (ok) {
                m_utf8Units += lead.length == 4 ? 2 : 1;
                i += lead.length;
                continue;
            }
            m_utf8Valid = false;
            ++i;
            continue;
        }
        if (b == 0)
            ++(((m_size + i) % 2 == 0) ? m_zeroEven : m_zeroOdd);
        if (m_utf8Valid) {
            if (m_utf8Need == 0) {
                if (b < 0x80) {
                    ++m_utf8Units;
                } else if (const Lead lead = leadOf(b); lead.length == 0) {
                    m_utf8Valid = false;
                } else {
                    m_utf8Need = lead.length - 1;
                    m_utf8Low = lead.low;
                    m_utf8High = lead.high;
                    m_utf8Units += lead.length == 4 ? 2 : 1;
                }
            } else if (b < m_utf8Low || b > m_utf8High) {
                m_utf8Valid = false;
            } else {
                --m_utf8Need;
                m_utf8Low = 0x80;
                m_utf8High = 0xBF;
            }
        }
        ++i;
    }
    m_size += n;
}

QList<DecodingPlan> EncodingScan::plans() const
{
    return plansFor(m_size, double(m_size / 2));
}

std::optional<DecodingPlan> EncodingScan::expectedPlan(qint64 totalBytes) const
{
    // Too little seen to tell a mark or the share of zero bytes.
    if (m_size < 4 || totalBytes < m_size)
        return std::nullopt;
    const DecodingPlan first = plansFor(totalBytes, double(m_size / 2)).first();
    const bool utf16 = first.encoding == TextEncoding::utf16LE || first.encoding == TextEncoding::utf16BE;
    if (utf16 || (first.encoding == TextEncoding::windows1252 && !m_utf8Valid))
        return first;
    return std::nullopt;
}

QList<DecodingPlan> EncodingScan::plansFor(qint64 n, double pairs) const
{
    const bool utf8 = m_utf8Valid && m_utf8Need == 0;
    QList<DecodingPlan> plans;
    // The first mark that begins the data decides; when its body does not decode, the later steps see the
    // mark as data.
    if (n >= 3 && m_head[0] == 0xEF && m_head[1] == 0xBB && m_head[2] == 0xBF) {
        if (utf8)  // the mark is a whole sequence: the body is valid when the whole is
            plans.append({TextEncoding::utf8, true, 3, qsizetype(m_utf8Units - 1)});
    } else if (n >= 2 && n % 2 == 0 && m_head[0] == 0xFF && m_head[1] == 0xFE) {
        plans.append({TextEncoding::utf16LE, true, 2, qsizetype(n / 2 - 1)});
    } else if (n >= 2 && n % 2 == 0 && m_head[0] == 0xFE && m_head[1] == 0xFF) {
        plans.append({TextEncoding::utf16BE, true, 2, qsizetype(n / 2 - 1)});
    }
    if (n >= 2 && n % 2 == 0) {
        if (double(m_zeroOdd) / pairs > 0.3 && m_zeroEven < m_zeroOdd)
            plans.append({TextEncoding::utf16LE, false, 0, qsizetype(n / 2)});
        else if (double(m_zeroEven) / pairs > 0.3 && m_zeroOdd < m_zeroEven)
            plans.append({TextEncoding::utf16BE, false, 0, qsizetype(n / 2)});
    }
    if (utf8)
        plans.append({TextEncoding::utf8, false, 0, qsizetype(m_utf8Units)});
    plans.append({TextEncoding::windows1252, false, 0, qsizetype(n)});
    return plans;
}

// ---- decoding

PlannedDecoder::PlannedDecoder(const DecodingPlan& plan)
    : m_plan(plan), m_text(plan.units + kSlack, Qt::Uninitialized), m_out(reinterpret_cast<char16_t*>(m_text.data()))
{
    // A large text is written once from end to end.
    qv::adviseHugePages(m_out, size_t(m_text.size()) * 2, kTextHugePagesMinimum);
}

bool PlannedDecoder::put(char16_t unit)
{
    if (m_written >= m_plan.units)
        return m_ok = false;
    m_out[m_written++] = unit;
    return true;
}

bool PlannedDecoder::feed(QByteArrayView chunk)
{
    if (!m_ok)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
    qsizetype n = chunk.size();
    switch (m_plan.encoding) {
    case TextEncoding::windows1252:
    case TextEncoding::isoLatin1: {
        if (m_written + n > m_plan.units)
            return m_ok = false;
        const auto& table = Windows1252::scalars();
        const bool latin1 = m_plan.encoding == TextEncoding::isoLatin1;
        qsizetype i = 0;
        while (i < n) {
#if defined(__SSE2__)
            // Every byte widened as Latin-1; windows-1252 differs only from 0x80 to 0x9F, mended one by one.
            if (i + 16 <= n) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                char16_t* out = m_out + m_written + i;
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
                if (!latin1) {
                    const __m128i c1 =
                        _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), _mm_set1_epi8(char(0x80)));
                    for (unsigned bits = unsigned(_mm_movemask_epi8(c1)); bits; bits &= bits - 1) {
                        const int k = std::countr_zero(bits);
                        out[k] = table[p[i + k]];
                    }
                }
                i += 16;
                continue;
            }
#endif
            m_out[m_written + i] = latin1 ? char16_t(p[i]) : table[p[i]];
            ++i;
        }
        m_written += n;
        return true;
    }
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE: {
        const bool big = m_plan.encoding == TextEncoding::utf16BE;
        qsizetype i = 0;
        auto unit = [&](unsigned char a, unsigned char b) {
            const char16_t u = big ? char16_t((a << 8) | b) : char16_t(a | (b << 8));
            const bool expectLow = m_written > 0 && isHighSurrogate(m_out[m_written - 1]);
            if (expectLow != isLowSurrogate(u))
                return m_ok = false;
            return put(u);
        };
        if (!m_carry.isEmpty() && n > 0) {
            if (!unit(uchar(m_carry[0]), p[0]))
                return false;
            m_carry.clear();
            i = 1;
        }
        while (i + 1 < n) {
#if defined(__SSE2__)
            // Eight units without a surrogate, after a unit that awaits none, are stored as they are.
            if (i + 16 <= n && m_written + 8 <= m_plan.units
                && (m_written == 0 || !isHighSurrogate(m_out[m_written - 1]))) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                if (big)
                    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                const __m128i surrogate =
                    _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), _mm_set1_epi16(short(0xD800)));
                if (_mm_movemask_epi8(surrogate) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(m_out + m_written), v);
                    m_written += 8;
                    i += 16;
                    continue;
                }
            }
#endif
            if (!unit(p[i], p[i + 1]))
                return false;
            i += 2;
        }
        if (i < n)
            m_carry = QByteArray(1, char(p[i]));
        return true;
    }
    case TextEncoding::utf8:
        break;
    }

    // UTF-8: complete sequences are decoded; an incomplete one at the end waits for the next chunk.
    auto decodeSpan = [&](const unsigned char* s, qsizetype length, qsizetype& consumed) {
        qsizetype i = 0;
        while (i < length) {
#if defined(__SSE2__)
            // Sixteen bytes widened at once; the ASCII run at their front is kept and the rest written again.
            // The slack past the planned units takes the whole store; the count is checked before it is trusted.
            if (i + 16 <= length && m_written + 16 <= m_plan.units + kSlack) {
                const int run = widenAsciiRun16(s + i, m_out + m_written);
                if (run > 0) {
                    if (m_written + run > m_plan.units)
                        return false;
                    m_written += run;
                    i += run;
                    continue;
                }
            }
#endif
            if (i + 8 <= length && m_written + 8 <= m_plan.units) {
                quint64 word;
                std::memcpy(&word, s + i, 8);
                if ((word & 0x8080808080808080ULL) == 0) {
                    for (int k = 0; k < 8; ++k)
                        m_out[m_written + k] = s[i + k];
                    m_written += 8;
                    i += 8;
                    continue;
                }
            }
            const Lead& lead = leadOf(s[i]);
            if (lead.length == 0)
                return false;
            if (i + lead.length > length)
                break;
            // Two- and three-byte sequences, the common ones, without the general loop.
            if (lead.length == 2 || lead.length == 3) {
                if (s[i + 1] < lead.low || s[i + 1] > lead.high)
                    return false;
                char16_t u = 0;
                if (lead.length == 2) {
                    u = char16_t(((s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F));
                } else {
                    if ((s[i + 2] & 0xC0) != 0x80)
                        return false;
                    u = char16_t(((s[i] & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
                }
                if (m_written >= m_plan.units)
                    return false;
                m_out[m_written++] = u;
                i += lead.length;
                continue;
            }
            char32_t c = 0;
            if (lead.length == 1) {
                c = s[i];
            } else {
                if (s[i + 1] < lead.low || s[i + 1] > lead.high)
                    return false;
                for (int k = 2; k < lead.length; ++k) {
                    if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                        return false;
                }
                c = s[i] & (0xFF >> (lead.length + 1));
                for (int k = 1; k < lead.length; ++k)
                    c = (c << 6) | (s[i + k] & 0x3F);
            }
            if (c > 0xFFFF) {
                if (!put(QChar::highSurrogate(c)) || !put(QChar::lowSurrogate(c)))
                    return false;
            } else if (!put(char16_t(c))) {
                return false;
            }
            i += lead.length;
        }
        consumed = i;
        return true;
    };

    if (!m_carry.isEmpty()) {
        QByteArray joined = m_carry + QByteArray(reinterpret_cast<const char*>(p), std::min<qsizetype>(n, 3));
        qsizetype consumed = 0;
        if (!decodeSpan(reinterpret_cast<const unsigned char*>(joined.constData()), joined.size(), consumed))
            return m_ok = false;
        if (consumed <= m_carry.size()) {  // still incomplete: the chunk was shorter than the sequence
            m_carry = joined;
            return true;
        }
        const qsizetype used = consumed - m_carry.size();
        m_carry.clear();
        p += used;
        n -= used;
    }
    qsizetype consumed = 0;
    if (!decodeSpan(p, n, consumed))
        return m_ok = false;
    if (consumed < n)
        m_carry = QByteArray(reinterpret_cast<const char*>(p + consumed), n - consumed);
    return true;
}

std::optional<QString> PlannedDecoder::finish()
{
    if (!m_ok || !m_carry.isEmpty() || m_written != m_plan.units)
        return std::nullopt;
    m_text.truncate(m_written);
    if (m_written > 0 && isHighSurrogate(m_out[m_written - 1])
        && (m_plan.encoding == TextEncoding::utf16LE || m_plan.encoding == TextEncoding::utf16BE))
        return std::nullopt;
    return std::move(m_text);
}

}  // namespace qv::notes
