#pragma once

#include <optional>

#include <QLocale>
#include <QString>

#include "ImageIO/PaintFile.h"

namespace qv::image {

/// The alert text for a file that cannot be opened.
struct PaintOpenFailure {
    /// For an image too large: its width, height and the limit in millions of pixels, as whole numbers in the
    /// locale. For any other error, or none: the plain open-failed text.
    static QString message(const std::optional<PaintFileError>& error, const std::optional<QString>& language,
                           const QLocale& locale);
};

}  // namespace qv::image
