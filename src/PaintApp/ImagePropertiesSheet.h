#pragma once

#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include "PaintCore/PixelSize.h"

class QWidget;

namespace qv::paintapp {

/// The image properties dialog: the file's facts and a new size typed in pixels, inches or centimeters.
class ImagePropertiesSheet final {
public:
    ImagePropertiesSheet() = delete;

    struct Input {
        qint64 width = 0;
        qint64 height = 0;
        /// What the Default button restores.
        paint::PixelSize defaultSize;
        /// The image's file; none for an unsaved image.
        std::optional<QString> filePath;
    };

    /// A window-modal alert over `window` with the accessory: the size read on OK (0 by 0 when a field cannot
    /// be read, which the caller refuses as out of range), none on Cancel or without a window.
    static QCoro::Task<std::optional<paint::PixelSize>> run(QPointer<QWidget> window, Input input);
};

}  // namespace qv::paintapp
