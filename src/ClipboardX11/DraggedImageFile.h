#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "Clipboard/ClipboardSettings.h"

namespace qv::clipboard {

/// An image row on its way out of the panel: the bytes as the history holds them and the format a file of it takes.
struct DraggedImage {
    QByteArray data;
    DragImageFormat format = DragImageFormat::png;
};

/// The file an image becomes when a drop target asks for one: its bytes in the chosen format, and a name in the
/// target folder that no file uses yet.
struct DraggedImageFile {
    /// JPEG's quality, 0 ... 1.
    static constexpr double jpegQuality = 0.9;

    /// The data unchanged when it is in the format already (by signature, else by the image layer's judgement);
    /// otherwise its first image decoded by the image layer and written in the format, JPEG over white, without
    /// metadata. None when it can be neither.
    static std::optional<QByteArray> encode(const QByteArray& data, DragImageFormat format);
    /// `proposed` when no file or link is at that path, else "base (2).ext", "base (3).ext" and so on in its folder.
    static QString freeDestination(const QString& proposed);
    /// ".png" or ".jpg".
    static QString extension(DragImageFormat format);
};

}  // namespace qv::clipboard
