#pragma once

#include <QByteArrayView>
#include <QStringView>

// The text surface keeps its text as UTF-8 and counts positions in bytes; the editor's model counts UTF-16
// code units. These convert between the two over the same text. Offsets beyond the end are clamped; a byte
// offset inside a UTF-8 sequence counts as the start of that sequence, and a UTF-16 offset between the two
// halves of a surrogate pair as the start of the pair.
namespace qv::notesapp::Utf16Offsets {

/// UTF-16 units encoded by `utf8[0, byteOffset)`.
qsizetype toUtf16(QByteArrayView utf8, qsizetype byteOffset);
/// Bytes that encode `text[0, utf16Offset)` in UTF-8.
qsizetype toUtf8(QStringView text, qsizetype utf16Offset);
/// The same over the UTF-8 bytes, for callers that hold only them.
qsizetype toUtf8(QByteArrayView utf8, qsizetype utf16Offset);

}  // namespace qv::notesapp::Utf16Offsets
