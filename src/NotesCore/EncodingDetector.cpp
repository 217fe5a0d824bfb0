#include "NotesCore/EncodingDetector.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NotesCore/EncodingScan.h"
#include "NotesCore/LineIndex.h"
#include "QuorvelleCore/Foundation/Windows1252.h"

namespace qv::notes::EncodingDetector {

namespace {

bool isHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// For each byte below 0x100: whether that character makes a text look binary.
struct BinaryTable {
    std::array<bool, 256> flags{};
    constexpr BinaryTable()
    {
        for (unsigned c = 0; c < 0x20; ++c)
            flags[c] = !(c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x1A || c == 0x1B);
        for (unsigned c : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
            flags[c] = true;
    }
};
constexpr BinaryTable kBinary{};

}  // namespace

DetectionResult detect(QByteArrayView bytes)
{
    EncodingScan scan;
    scan.feed(bytes);
    // The last plan (windows-1252) always decodes.
    for (const DecodingPlan& plan : scan.plans()) {
        PlannedDecoder decoder(plan);
        decoder.feed(bytes.sliced(plan.skip));
        if (auto text = decoder.finish())
            return finishDetection(std::move(*text), plan);
    }
    Q_UNREACHABLE();
    return {};
}

bool looksBinary(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x100 && kBinary.flags[u])
            return true;
    }
    return false;
}

std::optional<QByteArray> encode(QStringView text, TextEncoding encoding, LineEnding lineEnding, bool withBOM)
{
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    const QString ending = endingString(lineEnding);
    const qsizetype endingUnits = ending.size();

    // Sizes first: it finds unpaired surrogates before anything is written and allocates once.
    qsizetype units = 0;  // UTF-16 units after LF expansion
    qsizetype utf8Bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u == u'\n') {
            units += endingUnits;
            utf8Bytes += endingUnits;
        } else if (u < 0x80) {
            ++units;
            ++utf8Bytes;
        } else if (u < 0x800) {
            ++units;
            utf8Bytes += 2;
        } else if (isHighSurrogate(u)) {
            if (i + 1 >= n || !isLowSurrogate(p[i + 1]))
                return std::nullopt;
            units += 2;
            utf8Bytes += 4;
            ++i;
        } else if (isLowSurrogate(u)) {
            return std::nullopt;
        } else {
            ++units;
            utf8Bytes += 3;
        }
    }

    const std::optional<QByteArray> mark = withBOM ? byteOrderMark(encoding) : std::nullopt;
    const qsizetype markSize = mark ? mark->size() : 0;
    qsizetype bodySize = 0;
    switch (encoding) {
    case TextEncoding::utf8:
        bodySize = utf8Bytes;
        break;
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE:
        bodySize = units * 2;
        break;
    case TextEncoding::isoLatin1:
    case TextEncoding::windows1252:
        bodySize = units;
        break;
    }
    QByteArray out(markSize + bodySize, Qt::Uninitialized);
    if (mark)
        std::memcpy(out.data(), mark->constData(), size_t(markSize));
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + markSize;

    auto forEachUnit = [&](auto&& emit) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = p[i];
            if (u == u'\n') {
                for (QChar e : ending)
                    if (!emit(e.unicode()))
                        return false;
            } else if (!emit(u)) {
                return false;
            }
        }
        return true;
    };

    bool ok = true;
    switch (encoding) {
    case TextEncoding::utf8: {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = p[i];
            if (u == u'\n') {
                for (QChar e : ending)
                    *o++ = static_cast<unsigned char>(e.unicode());
            } else if (u < 0x80) {
                *o++ = static_cast<unsigned char>(u);
            } else if (u < 0x800) {
                *o++ = static_cast<unsigned char>(0xC0 | (u >> 6));
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (isHighSurrogate(u)) {
                const char32_t c = QChar::surrogateToUcs4(u, p[++i]);
                *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                *o++ = static_cast<unsigned char>(0xE0 | (u >> 12));
                *o++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            }
        }
        break;
    }
    case TextEncoding::utf16LE:
    case TextEncoding::utf16BE: {
        const bool big = encoding == TextEncoding::utf16BE;
        forEachUnit([&](char16_t u) {
            *o++ = static_cast<unsigned char>(big ? u >> 8 : u & 0xFF);
            *o++ = static_cast<unsigned char>(big ? u & 0xFF : u >> 8);
            return true;
        });
        break;
    }
    case TextEncoding::isoLatin1:
        ok = forEachUnit([&](char16_t u) {
            if (u > 0xFF)
                return false;
            *o++ = static_cast<unsigned char>(u);
            return true;
        });
        break;
    case TextEncoding::windows1252:
        ok = forEachUnit([&](char16_t u) {
            const auto b = Windows1252::byte(u);
            if (!b)
                return false;
            *o++ = *b;
            return true;
        });
        break;
    }
    if (!ok)
        return std::nullopt;
    return out;
}

}  // namespace qv::notes::EncodingDetector

namespace qv::notes {

namespace {

// Calls `found(i, unit)`, in order, for every unit below 0x20, from 0x80 to 0x9F, or U+2028 or U+2029: every
// break, every character that can make a text look binary, and nothing else of ordinary text. The rest is
// skipped eight units at a time.
template <class F>
void forEachSpecialUnit(const char16_t* p, qsizetype n, F&& found)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi16(0x1F);
    const __m128i c1 = _mm_set1_epi16(short(0x80));
    const __m128i pairMask = _mm_set1_epi16(short(0xFFFE));
    const __m128i separators = _mm_set1_epi16(0x2028);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i control = _mm_cmpeq_epi16(_mm_subs_epu16(v, below), zero);
        const __m128i high = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, c1), below), zero);
        const __m128i separator = _mm_cmpeq_epi16(_mm_and_si128(v, pairMask), separators);
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, high), separator)));
        while (bits) {
            const int k = std::countr_zero(bits) / 2;
            found(i + k, p[i + k]);
            bits &= ~(3u << (2 * k));
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x20 || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            found(i, u);
    }
}

// CR LF and lone CR both become LF, moving the runs between them once.
void normalizeRuns(QString& text)
{
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype w = 0;
    qsizetype r = 0;
    // Writes stay behind the unit being looked at, so the scan reads the text as it was.
    forEachSpecialUnit(d, n, [&](qsizetype i, char16_t u) {
        if (u != u'\r' || i < r)
            return;
        if (w != r)
            std::memmove(d + w, d + r, size_t(i - r) * 2);
        w += i - r;
        d[w++] = u'\n';
        r = (i + 1 < n && d[i + 1] == u'\n') ? i + 2 : i + 1;
    });
    if (w != r)
        std::memmove(d + w, d + r, size_t(n - r) * 2);
    text.truncate(w + (n - r));
}

}  // namespace

DetectionResult finishDetection(QString text, const DecodingPlan& plan)
{
    return finishDetection(std::move(text), plan, nullptr);
}

DetectionResult finishDetection(QString text, const DecodingPlan& plan, QList<qsizetype>* starts)
{
    // One walk counts CR LF, LF and lone CR, sees whether the text looks binary and finds where lines start
    // once the breaks are LF (each CR LF before a start moves it back by one).
    qint64 crlf = 0;
    qint64 lf = 0;
    qint64 cr = 0;
    bool binary = false;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    if (starts) {
        starts->clear();
        starts->reserve(n / 48 + 16);
        starts->append(0);
    }
    qsizetype pairedLF = -1;
    forEachSpecialUnit(p, n, [&](qsizetype i, char16_t u) {
        if (u == u'\n') {
            if (i == pairedLF)
                return;
            ++lf;
        } else if (u == u'\r') {
            if (i + 1 < n && p[i + 1] == u'\n') {
                if (starts)
                    starts->append(i + 1 - crlf);
                ++crlf;
                pairedLF = i + 1;
                return;
            }
            ++cr;
        } else if (u < 0x100 && EncodingDetector::kBinary.flags[u]) {
            binary = true;
            return;
        } else if (!LineIndex::isBreak(u)) {
            return;
        }
        if (starts)
            starts->append(i + 1 - crlf);
    });
    const bool mixed = (crlf > 0) + (lf > 0) + (cr > 0) > 1;
    if (mixed && binary) {
        if (starts)
            *starts = LineIndex(text).starts;
        return {std::move(text), plan.encoding, LineEnding::lf, plan.hadBOM};
    }
    if (crlf > 0 || cr > 0)
        normalizeRuns(text);
    LineEnding ending = LineEnding::lf;
    if (crlf == 0 && lf == 0 && cr == 0)
        ending = LineEnding::lf;
    else if (crlf >= lf && crlf >= cr)
        ending = LineEnding::crlf;
    else if (cr > lf)
        ending = LineEnding::cr;
    return {std::move(text), plan.encoding, ending, plan.hadBOM};
}

}  // namespace qv::notes
