#include "NotesApp/Utf16Offsets.h"

#include <algorithm>

namespace qv::notesapp::Utf16Offsets {

qsizetype toUtf16(QByteArrayView utf8, qsizetype byteOffset)
{
    const qsizetype end = std::clamp<qsizetype>(byteOffset, 0, utf8.size());
    qsizetype units = 0;
    for (qsizetype i = 0; i < end;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const qsizetype width = lead < 0x80 ? 1 : lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + width > end)
            break;
        units += width == 4 ? 2 : 1;
        i += width;
    }
    return units;
}

qsizetype toUtf8(QStringView text, qsizetype utf16Offset)
{
    const qsizetype end = std::clamp<qsizetype>(utf16Offset, 0, text.size());
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            if (i + 1 >= end)
                break;
            bytes += 4;
            ++i;
        } else {
            bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

qsizetype toUtf8(QByteArrayView utf8, qsizetype utf16Offset)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const qsizetype width = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const qsizetype step = width == 4 ? 2 : 1;
        if (units + step > utf16Offset)
            return i;
        units += step;
        i = std::min(i + width, utf8.size());
    }
    return utf8.size();
}

}  // namespace qv::notesapp::Utf16Offsets
