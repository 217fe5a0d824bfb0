#pragma once

#include <functional>

#include "PaintCore/ImageFormat.h"

namespace qv::paint {

/// Which of the optional formats this process can write. The model cannot ask the image library itself
/// (it has no GUI module), so the program asks once at startup and installs the answer with setSystem(), or
/// installs the question with setSystemProbe() to be asked at the first system(); until then GIF and HEIC count as
/// not writable, so nothing offers a format that would fail to save.
struct ImageEncoders {
    bool gif = false;
    bool heic = false;

    /// true for png, jpeg, bmp and tiff; the flags for gif and heic.
    bool canWrite(ImageFormat format) const;

    /// The installed answer, or the probe's (run at the first call that finds no answer; a call meanwhile on
    /// another thread waits for it); thread-safe.
    static ImageEncoders system();
    static void setSystem(ImageEncoders encoders);
    /// For a program that seldom needs the answer: probing loads every image plugin and codec library, which then
    /// stay in memory. Takes back any answer installed before.
    static void setSystemProbe(std::function<ImageEncoders()> probe);

    bool operator==(const ImageEncoders&) const = default;
};

}  // namespace qv::paint
