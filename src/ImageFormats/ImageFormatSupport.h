#pragma once

#include <optional>

#include <QString>

#include "PaintCore/ImageEncoders.h"
#include "PaintCore/ImageFormat.h"

namespace qv::image {

/// The file side of the model's paint::ImageFormat: extensions, MIME types, file names, and which formats this system
/// can write. A format that cannot be written here is offered nowhere: programs install probedEncoders() with
/// paint::ImageEncoders::setSystem at startup, and the encoder refuses exactly what the probe refuses.
struct ImageFormatSupport {
    /// The extension new files of the format get, without a dot: "png", "jpg", "bmp", "tif", "gif", "heic".
    static QString fileExtension(paint::ImageFormat format);
    /// The format's MIME type ("image/png" ...).
    static QString contentType(paint::ImageFormat format);
    /// The format of the extension of the path's last component; nothing without a known one.
    static std::optional<paint::ImageFormat> fromPath(const QString& path);
    /// The first format (in declaration order) whose MIME type the given type is or inherits from.
    static std::optional<paint::ImageFormat> fromContentType(const QString& mimeType);
    /// `name` (a plain file name) fitted to the format: unchanged when its extension already names the format,
    /// the extension replaced when it names another image format, else the format's extension appended.
    static QString fileName(paint::ImageFormat format, const QString& name);

    /// Computed once per process: Qt has a GIF writer.
    static bool systemEncodesGIF();
    /// Computed once per process: Qt has a HEIC writer or libheif (found at run time) has an HEVC encoder.
    static bool systemEncodesHEIC();
    static bool canWrite(paint::ImageFormat format);
    /// The two answers above, for paint::ImageEncoders::setSystem.
    static paint::ImageEncoders probedEncoders();
};

}  // namespace qv::image
