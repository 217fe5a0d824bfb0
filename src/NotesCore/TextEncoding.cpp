#include "NotesCore/TextEncoding.h"

namespace qv::notes {

std::optional<QByteArray> byteOrderMark(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case TextEncoding::utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case TextEncoding::utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case TextEncoding::isoLatin1:
    case TextEncoding::windows1252:
        break;
    }
    return std::nullopt;
}

}  // namespace qv::notes
