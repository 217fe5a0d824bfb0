#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include "NotesCore/DetectionResult.h"

namespace qv::notes::EncodingDetector {

/// Turns a file's bytes into text. Never fails: a byte-order mark, then UTF-16 by the share of zero bytes,
/// then UTF-8 are tried, each only when it gives back exactly the same bytes; windows-1252 takes everything
/// else. The text's breaks become LF unless it looks binary and mixes break kinds.
DetectionResult detect(QByteArrayView bytes);

/// Whether the text holds a control character other than TAB, LF, VT, FF, CR, SUB and ESC, or one of the
/// characters that windows-1252 decoding gives for its five unassigned bytes.
bool looksBinary(QStringView text);

/// The bytes of a text: every LF written as `lineEnding`, the mark in front when `withBOM` and the encoding
/// has one. None when a character cannot be represented (unpaired surrogates never can).
std::optional<QByteArray> encode(QStringView text, TextEncoding encoding, LineEnding lineEnding, bool withBOM);

}  // namespace qv::notes::EncodingDetector
