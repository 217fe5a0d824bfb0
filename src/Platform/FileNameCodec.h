#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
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

/// A program's arguments from `argv[from]` on, decoded as names are: a path given on the command line names the
/// same file whatever its bytes. (`QCoreApplication::arguments()` turns bytes that are not UTF-8 into U+FFFD.)
/// Read after the application object took its own options out of `argv`.
QStringList arguments(int argc, const char* const* argv, int from = 0);
/// The working folder's path, decoded as names are (`QDir::currentPath()` loses bytes that are not UTF-8).
QString workingDirectory();
/// A path as one string of the session bus, whose strings must be UTF-8: a path that is not travels as a `file://`
/// URL with its bytes percent-encoded. `fromBusText` reverses it and leaves any other text as it is.
QString toBusText(QStringView path);
QString fromBusText(const QString& text);
QStringList toBusTexts(const QStringList& paths);
QStringList fromBusTexts(const QStringList& texts);

}  // namespace qv::FileNameCodec
