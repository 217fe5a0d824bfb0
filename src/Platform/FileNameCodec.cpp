#include "Platform/FileNameCodec.h"

namespace qv::FileNameCodec {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isEscape(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the valid UTF-8 sequence at `i` (no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
qsizetype validSequence(QByteArrayView b, qsizetype i, char32_t& scalar)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const auto cont = [&](qsizetype k) { return k < b.size() && (at(k) & 0xC0) == 0x80; };
    const unsigned char c = at(i);
    if (c < 0x80) {
        scalar = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
        scalar = char32_t((c & 0x1F) << 6 | (at(i + 1) & 0x3F));
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
        const char32_t s = char32_t((c & 0x0F) << 12 | (at(i + 1) & 0x3F) << 6 | (at(i + 2) & 0x3F));
        if (s < 0x800 || (s >= 0xD800 && s <= 0xDFFF))
            return 0;
        scalar = s;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        const char32_t s =
            char32_t((c & 0x07) << 18 | (at(i + 1) & 0x3F) << 12 | (at(i + 2) & 0x3F) << 6 | (at(i + 3) & 0x3F));
        if (s < 0x10000 || s > 0x10FFFF)
            return 0;
        scalar = s;
        return 4;
    }
    return 0;
}

}  // namespace

QString decode(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t scalar = 0;
        const qsizetype n = validSequence(bytes, i, scalar);
        if (n == 0) {
            out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (scalar >= 0x10000) {
            out.append(QChar::highSurrogate(scalar));
            out.append(QChar::lowSurrogate(scalar));
        } else {
            out.append(QChar(char16_t(scalar)));
        }
        i += n;
    }
    return out;
}

QByteArray encode(QStringView name)
{
    QByteArray out;
    out.reserve(name.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out += name.sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        const bool pairedLow = i > 0 && name[i - 1].isHighSurrogate();
        if (isEscape(u) && !pairedLow) {
            flush(i);
            out.append(char(u - kEscapeBase));
            runStart = i + 1;
        }
    }
    flush(name.size());
    return out;
}

QString displayed(QStringView name)
{
    QString out = name.toString();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isEscape(out[i].unicode()) && !(i > 0 && out[i - 1].isHighSurrogate()))
            out[i] = QChar::ReplacementCharacter;
    return out;
}

}  // namespace qv::FileNameCodec
