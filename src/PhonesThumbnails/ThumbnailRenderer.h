#pragma once

#include <optional>

#include <QByteArray>
#include <QSize>
#include <QString>

#include "PaintCore/ImageFormat.h"

namespace qv::phonescore {

/// The pixel-size bounds of phone thumbnails, which item names may have one, and the re-encoding of the image data
/// a phone returns into a small thumbnail file. Pure but for the decoding and encoding; any thread. Failures never
/// surface: they give nothing or false.
class ThumbnailRenderer final {
public:
    ThumbnailRenderer() = delete;

    static constexpr qint64 minPixelSize = 16;
    static constexpr qint64 maxPixelSize = 1024;

    struct Rendered {
        QByteArray bytes;
        paint::ImageFormat format = paint::ImageFormat::jpeg;  ///< JPEG without alpha, else PNG
        QSize size;
    };

    /// The size limited to 16 ... 1024.
    static qint64 clamp(qint64 size);
    /// Whether the name's extension (after its last full stop) is one of an image or a video type.
    static bool hasThumbnail(const QString& name);
    /// The first image of the data, upright, fitted keeping its aspect ratio so that its longer edge is at most
    /// `maxPixelSize` (never enlarged), always from the full image: JPEG at quality 0.8 when it has no alpha
    /// channel, else PNG, without metadata. Nothing for a size below 1 (nothing is decoded then), data that is no
    /// image, a damaged one or one whose declared size passes the image layer's limits (refused before any pixel).
    static std::optional<QByteArray> render(const QByteArray& data, qint64 maxPixelSize);
    static std::optional<Rendered> renderDetailed(const QByteArray& data, qint64 maxPixelSize);
};

}  // namespace qv::phonescore
