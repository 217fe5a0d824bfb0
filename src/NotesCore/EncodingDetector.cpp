#include "NotesCore/EncodingDetector.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

#include "NotesCore/EncodingScan.h"
#include "NotesCore/Windows1252.h"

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

DetectionResult finishDetection(QString text, const DecodingPlan& plan)
{
    // CR LF, LF and lone CR, and whether the text looks binary, in one walk.
    qint64 crlf = 0;
    qint64 lf = 0;
    qint64 cr = 0;
    bool binary = false;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = p[i];
        if (u >= 0x100)
            continue;
        if (EncodingDetector::kBinary.flags[u])
            binary = true;
        else if (u == u'\n')
            ++lf;
        else if (u == u'\r') {
            if (i + 1 < n && p[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    const bool mixed = (crlf > 0) + (lf > 0) + (cr > 0) > 1;
    if (mixed && binary)
        return {std::move(text), plan.encoding, LineEnding::lf, plan.hadBOM};
    if (crlf > 0 || cr > 0)
        EncodingDetector::normalize(text);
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
