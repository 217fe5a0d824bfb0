#pragma once

#include <optional>
#include <variant>

#include <QByteArray>
#include <QString>

#include "PaintCore/ImageFormat.h"

class QMimeData;

namespace qv::paintapp {

/// What was dropped onto the paint window: an image file, or PNG or TIFF bytes. Only local files count; the
/// first file whose extension names an image format is taken, and data is looked at only when no file came.
struct DroppedImageSource {
    struct File {
        QString path;
        bool operator==(const File&) const = default;
    };
    struct Data {
        QByteArray bytes;
        paint::ImageFormat format = paint::ImageFormat::png;
        bool operator==(const Data&) const = default;
    };
    std::variant<File, Data> payload;

    bool operator==(const DroppedImageSource&) const = default;

    /// The format the drop would bring, from the type names and file names alone: cheap while a drag hovers.
    static std::optional<paint::ImageFormat> format(const QMimeData& data);
    /// The drop's source, with its bytes; none when nothing in it is an image.
    static std::optional<DroppedImageSource> resolve(const QMimeData& data);
    /// The format a file source names, or a data source carries.
    std::optional<paint::ImageFormat> imageFormat() const;
};

}  // namespace qv::paintapp
