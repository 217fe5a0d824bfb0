#pragma once

#include <optional>

#include "ImageIO/ImageIOError.h"
#include "PaintCore/ImageFormat.h"

// Shared by the decoders and encoders of this library; not part of its interface.
namespace qv::image {

/// Nothing when a picture of this size may be held; otherwise the error the size gives.
std::optional<ImageIOError> sizeError(qint64 width, qint64 height);

/// Qt's image-plugin name of a format.
const char* qtFormatName(paint::ImageFormat format);

}  // namespace qv::image
