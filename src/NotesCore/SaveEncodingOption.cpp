#include "NotesCore/SaveEncodingOption.h"

namespace qv::notes {

TextEncoding encoding(SaveEncodingOption option)
{
    switch (option) {
    case SaveEncodingOption::utf8:
    case SaveEncodingOption::utf8BOM:
        return TextEncoding::utf8;
    case SaveEncodingOption::utf16LE:
        return TextEncoding::utf16LE;
    case SaveEncodingOption::utf16BE:
        return TextEncoding::utf16BE;
    case SaveEncodingOption::windows1252:
        return TextEncoding::windows1252;
    }
    return TextEncoding::utf8;
}

bool hasBOM(SaveEncodingOption option)
{
    return option == SaveEncodingOption::utf8BOM || option == SaveEncodingOption::utf16LE
           || option == SaveEncodingOption::utf16BE;
}

QString localizationKey(SaveEncodingOption option)
{
    return QStringLiteral("notes.saveEncoding.") + rawString(option);
}

SaveEncodingOption matchingSaveEncoding(TextEncoding encoding, bool hasBOM)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return hasBOM ? SaveEncodingOption::utf8BOM : SaveEncodingOption::utf8;
    case TextEncoding::utf16LE:
        return SaveEncodingOption::utf16LE;
    case TextEncoding::utf16BE:
        return SaveEncodingOption::utf16BE;
    case TextEncoding::isoLatin1:
    case TextEncoding::windows1252:
        break;
    }
    return SaveEncodingOption::windows1252;
}

}  // namespace qv::notes
