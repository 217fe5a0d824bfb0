#pragma once

#include "PaintCore/PngEncoder.h"

namespace qv::painttext {

/// PNG through Qt's image writer, alpha kept. Works without a QGuiApplication; any thread.
class QtPngEncoder final : public paint::PngEncoder {
public:
    std::optional<QByteArray> encodePng(qint64 width, qint64 height, std::span<const std::uint8_t> rgba) const override;
};

}  // namespace qv::painttext
