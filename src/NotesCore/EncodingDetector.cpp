#include "NotesCore/EncodingDetector.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

#include "NotesCore/Windows1252.h"

namespace qv::notes::EncodingDetector {

namespace {

struct LineBreakCounts {
    qsizetype crlf = 0;
    qsizetype lf = 0;
    qsizetype cr = 0;

    bool isMixed() const { return (crlf > 0) + (lf > 0) + (cr > 0) > 1; }
};

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Valid UTF-8 is exactly what decodes and encodes back to the same bytes: shortest forms, no surrogates,
// nothing above U+10FFFF. One pass; the text is dropped at the first invalid sequence.
std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString text(n, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    char16_t* const begin = out;
    qsizetype i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                for (int k = 0; k < 8; ++k)
                    out[k] = p[i + k];
                out += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            *out++ = b0;
            ++i;
            continue;
        }
        auto cont = [&](qsizetype at, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return at < n && p[at] >= lo && p[at] <= hi;
        };
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (!cont(i + 1))
                return std::nullopt;
            *out++ = char16_t(((b0 & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2))
                return std::nullopt;
            *out++ = char16_t(((b0 & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
            if (!cont(i + 1, lo, hi) || !cont(i + 2) || !cont(i + 3))
                return std::nullopt;
            const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(p[i + 1] & 0x3F) << 12)
                | (char32_t(p[i + 2] & 0x3F) << 6) | char32_t(p[i + 3] & 0x3F);
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    const qsizetype length = out - begin;
    text.resize(length);
    if (text.capacity() - length > length / 4)
        text.squeeze();
    return text;
}

// UTF-16 round-trips exactly when the length is even and every surrogate is paired.
std::optional<QString> decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const qsizetype units = bytes.size() / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (bigEndian)
        qFromBigEndian<quint16>(bytes.data(), units, out);
    else
        qFromLittleEndian<quint16>(bytes.data(), units, out);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = out[i];
        if (isHighSurrogate(u)) {
            if (i + 1 >= units || !isLowSurrogate(out[i + 1]))
                return std::nullopt;
            ++i;
        } else if (isLowSurrogate(u)) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<QString> reversibleText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return decodeUtf8(bytes);
    case TextEncoding::utf16LE:
        return decodeUtf16(bytes, false);
    case TextEncoding::utf16BE:
        return decodeUtf16(bytes, true);
    case TextEncoding::isoLatin1:
    case TextEncoding::windows1252:
        break; // never tried by round trip: windows-1252 is the table fallback, ISO 8859-1 is only chosen
    }
    return std::nullopt;
}

QString decodeWindows1252(QByteArrayView bytes)
{
    const auto& table = Windows1252::scalars();
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table[p[i]];
    return text;
}

LineBreakCounts lineBreakCounts(QByteArrayView bytes, TextEncoding encoding)
{
    LineBreakCounts counts;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    if (encoding == TextEncoding::utf16LE || encoding == TextEncoding::utf16BE) {
        const int value = encoding == TextEncoding::utf16LE ? 0 : 1;
        bool crPending = false;
        for (qsizetype i = 0; i + 1 < n; i += 2) {
            const unsigned char v = p[i + value];
            const bool zero = p[i + 1 - value] == 0;
            if (zero && v == '\n') {
                ++(crPending ? counts.crlf : counts.lf);
                crPending = false;
            } else {
                if (crPending)
                    ++counts.cr;
                crPending = zero && v == '\r';
            }
        }
        if (crPending)
            ++counts.cr;
        return counts;
    }
    // Byte units: count LFs in bulk, then look at the byte after each CR.
    const qsizetype lfTotal = std::count(p, p + n, static_cast<unsigned char>('\n'));
    for (const unsigned char* c = p; (c = static_cast<const unsigned char*>(std::memchr(c, '\r', size_t(p + n - c))));
         ++c) {
        if (c + 1 < p + n && c[1] == '\n')
            ++counts.crlf;
        else
            ++counts.cr;
    }
    counts.lf = lfTotal - counts.crlf;
    return counts;
}

// CR LF and lone CR both become LF.
void normalize(QString& text)
{
    const qsizetype first = text.indexOf(u'\r');
    if (first < 0)
        return;
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    qsizetype w = first;
    bool afterCR = false;
    for (qsizetype r = first; r < n; ++r) {
        const char16_t u = d[r];
        if (u == u'\r') {
            d[w++] = u'\n';
            afterCR = true;
        } else if (u == u'\n' && afterCR) {
            afterCR = false;
        } else {
            d[w++] = u;
            afterCR = false;
        }
    }
    text.truncate(w);
}

DetectionResult finish(QString text, QByteArrayView counted, TextEncoding encoding, bool hadBOM)
{
    const LineBreakCounts counts = lineBreakCounts(counted, encoding);
    if (counts.isMixed() && looksBinary(text))
        return {std::move(text), encoding, LineEnding::lf, hadBOM};
    if (counts.crlf > 0 || counts.cr > 0)
        normalize(text);
    LineEnding ending = LineEnding::lf;
    if (counts.crlf == 0 && counts.lf == 0 && counts.cr == 0)
        ending = LineEnding::lf;
    else if (counts.crlf >= counts.lf && counts.crlf >= counts.cr)
        ending = LineEnding::crlf;
    else if (counts.cr > counts.lf)
        ending = LineEnding::cr;
    return {std::move(text), encoding, ending, hadBOM};
}

std::optional<TextEncoding> guessUtf16(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n < 2 || n % 2 != 0)
        return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        even += p[i] == 0;
        odd += p[i + 1] == 0;
    }
    const double pairs = double(n / 2);
    if (double(odd) / pairs > 0.3 && even < odd)
        return TextEncoding::utf16LE;
    if (double(even) / pairs > 0.3 && odd < even)
        return TextEncoding::utf16BE;
    return std::nullopt;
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

} // namespace

DetectionResult detect(QByteArrayView bytes)
{
    for (TextEncoding encoding : {TextEncoding::utf8, TextEncoding::utf16LE, TextEncoding::utf16BE}) {
        const QByteArray mark = *byteOrderMark(encoding);
        if (!bytes.startsWith(mark))
            continue;
        const QByteArrayView body = bytes.sliced(mark.size());
        if (auto text = reversibleText(body, encoding))
            return finish(std::move(*text), body, encoding, true);
        break; // the first mark that begins the data decides; on failure the later steps see the mark too
    }
    if (const auto guess = guessUtf16(bytes)) {
        if (auto text = reversibleText(bytes, *guess))
            return finish(std::move(*text), bytes, *guess, false);
    }
    if (auto text = reversibleText(bytes, TextEncoding::utf8))
        return finish(std::move(*text), bytes, TextEncoding::utf8, false);
    return finish(decodeWindows1252(bytes), bytes, TextEncoding::windows1252, false);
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
    qsizetype units = 0; // UTF-16 units after LF expansion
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

} // namespace qv::notes::EncodingDetector
