#pragma once

#include <optional>

#include <QByteArray>

#include "ExplorerCore/NewImageFormat.h"

namespace qv::explorer {

/// The bytes of a new image file: 1024 × 768 opaque white pixels in the format, encoded by the suite's image
/// layer with the encoder's defaults. None when the encoder fails.
std::optional<QByteArray> blankImageData(NewImageFormat format);

}  // namespace qv::explorer
