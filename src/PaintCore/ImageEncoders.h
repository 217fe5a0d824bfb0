#pragma once

#include "PaintCore/ImageFormat.h"

namespace qv::paint {

/// Which of the optional formats this process can write. The model cannot ask the image library itself
/// (it has no GUI module), so the program asks once at startup and installs the answer with setSystem();
/// until then GIF and HEIC count as not writable, so nothing offers a format that would fail to save.
struct ImageEncoders {
    bool gif = false;
    bool heic = false;

    /// true for png, jpeg, bmp and tiff; the flags for gif and heic.
    bool canWrite(ImageFormat format) const;

    /// The installed answer; thread-safe.
    static ImageEncoders system();
    static void setSystem(ImageEncoders encoders);

    bool operator==(const ImageEncoders&) const = default;
};

}  // namespace qv::paint
