#include "Clipboard/ClipboardText.h"

#include <algorithm>
#include <limits>

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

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
    return s.sliced(begin, end - begin).toString();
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

QString folded(QStringView s)
{
    if (s.isEmpty())
        return {};
    // Full folding may grow the text ("ß" becomes "ss"): ask for the size first when the guess is short.
    QString caseFolded(s.size() * 3 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strFoldCase(reinterpret_cast<UChar*>(caseFolded.data()), int32_t(caseFolded.size()),
                      reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        caseFolded.resize(length);
        status = U_ZERO_ERROR;
        length =
            u_strFoldCase(reinterpret_cast<UChar*>(caseFolded.data()), int32_t(caseFolded.size()),
                          reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        caseFolded = s.toString().toCaseFolded();
    else
        caseFolded.resize(length);

    const QString decomposed = caseFolded.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size();) {
        const char32_t c = next(decomposed, i);
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        if (QChar::requiresSurrogates(c)) {
            bare.append(QChar(QChar::highSurrogate(c)));
            bare.append(QChar(QChar::lowSurrogate(c)));
        } else {
            bare.append(QChar(char16_t(c)));
        }
    }
    return bare.normalized(QString::NormalizationForm_C);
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
