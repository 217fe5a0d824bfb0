#pragma once

#include <optional>

#include <QByteArray>

#include "Clipboard/ClipboardPayload.h"

namespace qv::clipboard {

/// The size in points of an encoded image, from its headers only: the pixel size the image layer checks before
/// decoding and the stated resolution (72 dots per inch where none is stated). No pixel is decoded.
struct ImageHeader {
    static std::optional<ImageSize> pointSize(const QByteArray& bytes);
};

}  // namespace qv::clipboard
