#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qv::FileNameCodec {

/// A file name's bytes as text. Valid UTF-8 decodes as `QFile::decodeName` does; each byte that is not part of
/// valid UTF-8 becomes the lone surrogate U+DC80 + byte, so the name survives the trip back to bytes and the item
/// can still be opened, copied and removed.
QString decode(QByteArrayView bytes);
/// The bytes of a name made by `decode`: the escapes turn back into their bytes, everything else is UTF-8.
QByteArray encode(QStringView name);
/// The name as shown to people: every escaped byte is U+FFFD.
QString displayed(QStringView name);

}  // namespace qv::FileNameCodec
