#include "Platform/FileNameCodec.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <unistd.h>

#include <QDir>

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

QStringList arguments(int argc, const char* const* argv, int from)
{
    QStringList out;
    for (int i = std::max(from, 0); i < argc && argv[i]; ++i)
        out.append(decode(QByteArrayView(argv[i])));
    return out;
}

QString workingDirectory()
{
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // A folder removed under the program, or a path too deep to hold: Qt's answer is the best there is.
        if (errno != ERANGE || buffer.size() >= (size_t(1) << 20))
            return QDir::currentPath();
        buffer.resize(buffer.size() * 2);
    }
    return decode(QByteArrayView(buffer.data()));
}

namespace {

constexpr QLatin1StringView kFileScheme("file://");

bool hasEscape(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isEscape(name[i].unicode()) && !(i > 0 && name[i - 1].isHighSurrogate()))
            return true;
    return false;
}

}  // namespace

QString toBusText(QStringView path)
{
    // A UTF-8 path that itself begins like a URL would be read back as one: it travels encoded too.
    if (!hasEscape(path) && !path.startsWith(kFileScheme))
        return path.toString();
    return kFileScheme + QString::fromLatin1(encode(path).toPercentEncoding("/"));
}

QString fromBusText(const QString& text)
{
    if (!text.startsWith(kFileScheme))
        return text;
    return decode(QByteArray::fromPercentEncoding(text.sliced(kFileScheme.size()).toUtf8()));
}

QStringList toBusTexts(const QStringList& paths)
{
    QStringList out;
    out.reserve(paths.size());
    for (const QString& path : paths)
        out << toBusText(path);
    return out;
}

QStringList fromBusTexts(const QStringList& texts)
{
    QStringList out;
    out.reserve(texts.size());
    for (const QString& text : texts)
        out << fromBusText(text);
    return out;
}

}  // namespace qv::FileNameCodec
