#include "Clipboard/ClipboardText.h"

#include <algorithm>
#include <limits>

#include <QChar>

#include <unicode/uchar.h>

#include "QuorvelleCore/Foundation/CharacterBoundaries.h"

namespace qv::clipboard::text {

namespace {

// The code point at `i` (a lone surrogate stands for itself), advancing `i` past it.
char32_t next(QStringView s, qsizetype& i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

// The code point ending at `i`, moving `i` back to its start.
char32_t previous(QStringView s, qsizetype& i)
{
    const QChar c = s[--i];
    if (c.isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()) {
        --i;
        return QChar::surrogateToUcs4(s[i], c);
    }
    return c.unicode();
}

}  // namespace

bool isWhitespace(char32_t c)
{
    if (c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool containsWhitespace(QStringView s)
{
    for (qsizetype i = 0; i < s.size();) {
        if (isWhitespace(next(s, i)))
            return true;
    }
    return false;
}

QString trimmed(QStringView s)
{
    return trimmedView(s).toString();
}

QStringView trimmedView(QStringView s)
{
    qsizetype begin = s.size();
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype at = i;
        if (!isWhitespace(next(s, i))) {
            begin = at;
            break;
        }
    }
    if (begin == s.size())
        return {};
    qsizetype end = begin;
    for (qsizetype i = s.size(); i > begin;) {
        const qsizetype after = i;
        if (!isWhitespace(previous(s, i))) {
            end = after;
            break;
        }
    }
    return s.sliced(begin, end - begin);
}

QString collapsed(QStringView s)
{
    QString out;
    out.reserve(s.size());
    bool pendingSpace = false;
    qsizetype partStart = -1;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype at = i;
        const char32_t c = next(s, i);
        if (isWhitespace(c)) {
            if (partStart >= 0) {
                if (pendingSpace)
                    out.append(QLatin1Char(' '));
                out.append(s.sliced(partStart, at - partStart));
                pendingSpace = true;
                partStart = -1;
            }
        } else if (partStart < 0) {
            partStart = at;
        }
    }
    if (partStart >= 0) {
        if (pendingSpace)
            out.append(QLatin1Char(' '));
        out.append(s.sliced(partStart));
    }
    return out;
}

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// The first `limit` characters of an already collapsed text, with the ellipsis when more follow.
QString cut(const QString& line, qsizetype limit)
{
    const CharacterBoundaries characters(line);
    const qsizetype end = characters.advance(0, limit);
    if (end >= line.size())
        return line;
    return line.first(end) + kEllipsis;
}

}  // namespace

QString preview(QStringView s, qsizetype limit)
{
    limit = std::max<qsizetype>(limit, 1);
    const CharacterBoundaries whole(s);
    qsizetype window = std::max<qsizetype>(2 * limit + 2, 64);
    for (;;) {
        const qsizetype end = whole.advance(0, window);
        const QString line = collapsed(s.first(end));
        if (end >= s.size())
            return cut(line, limit);
        // Only the window's last character can still grow with what follows, so limit + 2 characters settle the
        // first `limit` and show that more come.
        const CharacterBoundaries characters(line);
        if (characters.advance(0, limit + 1) < line.size())
            return line.first(characters.advance(0, limit)) + kEllipsis;
        window =
            window > std::numeric_limits<qsizetype>::max() / 2 ? std::numeric_limits<qsizetype>::max() : window * 2;
    }
}

}  // namespace qv::clipboard::text
