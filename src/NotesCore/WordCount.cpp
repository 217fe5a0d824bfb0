#include "NotesCore/WordCount.h"

#include <array>

#include <QChar>

#include <unicode/uchar.h>

namespace qv::notes::WordCount {

namespace {

bool isWordScalar(char32_t c)
{
    if (u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC))
        return true;
    if (u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool isConnector(char32_t c)
{
    return c == U'\'' || c == U'-' || c == U'_' || c == U'\u2019';
}

// ASCII answers from one table; everything else asks ICU.
enum Kind : unsigned char { other, word, connector };
constexpr std::array<Kind, 128> makeAsciiKinds()
{
    std::array<Kind, 128> kinds{};
    for (unsigned c = 0; c < 128; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        kinds[c] = alnum ? word : (c == '\'' || c == '-' || c == '_') ? connector : other;
    }
    return kinds;
}
constexpr auto kAscii = makeAsciiKinds();

}  // namespace

bool countsInline(qsizetype utf16Length)
{
    return utf16Length <= inlineLimit;
}

qsizetype count(QStringView text)
{
    qsizetype words = 0;
    bool inWord = false;
    bool connectorPending = false;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        const Kind kind = c < 128 ? kAscii[c] : isWordScalar(c) ? word : isConnector(c) ? connector : other;
        if (kind == word) {
            if (!inWord)
                ++words;
            inWord = true;
            connectorPending = false;
        } else if (kind == connector && inWord && !connectorPending) {
            connectorPending = true;
        } else {
            inWord = false;
            connectorPending = false;
        }
    }
    return words;
}

}  // namespace qv::notes::WordCount
