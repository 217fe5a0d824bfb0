#include "QuorvelleCore/Foundation/TextFolding.h"

#include <QChar>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace qv {

namespace {

// The code point at `i` (a lone surrogate stands for itself), advancing `i` past it.
char32_t next(QStringView s, qsizetype& i)
{
    const QChar c = s[i++];
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

}  // namespace

QString TextFolding::caseFolded(QStringView s)
{
    if (s.isEmpty())
        return {};
    // Full folding may grow the text ("ß" becomes "ss"): ask for the size first when the guess is short.
    QString out(s.size() * 3 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), U_FOLD_CASE_DEFAULT, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length =
            u_strFoldCase(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                          reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()), U_FOLD_CASE_DEFAULT, &status);
    }
    if (U_FAILURE(status))
        out = s.toString().toCaseFolded();
    else
        out.resize(length);
    return out;
}

QString TextFolding::folded(QStringView s)
{
    if (s.isEmpty())
        return {};
    const QString decomposed = caseFolded(s).normalized(QString::NormalizationForm_D);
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

}  // namespace qv
