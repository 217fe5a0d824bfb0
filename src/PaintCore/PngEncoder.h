#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <QByteArray>
#include <QtGlobal>

namespace qv::paint {

/// Turns pixels into PNG data. Implemented beside this library by a target that may use an image codec, so the
/// model itself stays free of one.
class PngEncoder {
public:
    PngEncoder() = default;
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;
    virtual ~PngEncoder() = default;

    /// PNG data of width × height pixels given as straight-alpha bytes r, g, b, a, row by row; nothing when
    /// the sizes do not match the bytes or the encoder fails. Alpha is kept as it is.
    virtual std::optional<QByteArray> encodePng(qint64 width, qint64 height,
                                                std::span<const std::uint8_t> rgba) const = 0;
};

}  // namespace qv::paint
