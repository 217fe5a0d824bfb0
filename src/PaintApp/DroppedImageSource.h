#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include "PaintCore/ImageFormat.h"

class QMimeData;

namespace qv {
class FilePromiseReceiver;
}

namespace qv::paintapp {

/// What was dropped onto the paint window: an image file, PNG or TIFF bytes, or the data of another image type,
/// received as a file (X11 has no file promises). Only local files count; the first file whose extension names an
/// image format is taken, and data is looked at only when no file came.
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
    /// The data of an image type other than PNG and TIFF, written out as a file when the drop is received.
    struct Promise {
        std::shared_ptr<FilePromiseReceiver> receiver;
        paint::ImageFormat format = paint::ImageFormat::png;
        bool operator==(const Promise&) const = default;
    };
    std::variant<File, Data, Promise> payload;

    bool operator==(const DroppedImageSource&) const = default;

    /// The format the drop would bring, from the type names and file names alone: cheap while a drag hovers.
    static std::optional<paint::ImageFormat> format(const QMimeData& data);
    /// The drop's source, with its bytes; none when nothing in it is an image.
    static std::optional<DroppedImageSource> resolve(const QMimeData& data);
    /// The format a file source names, or a data or promise source carries.
    std::optional<paint::ImageFormat> imageFormat() const;

    /// Receives the promised file into a fresh private "QuorvellePaint-drop-" folder: its path, or none when it
    /// failed or did not arrive before `deadline` (none: never). Main thread.
    static QCoro::Task<std::optional<QString>> receive(std::shared_ptr<FilePromiseReceiver> receiver,
                                                       std::optional<std::chrono::milliseconds> deadline);
    /// Removes the folder of a file `receive` answered.
    static void discard(const QString& path);
};

}  // namespace qv::paintapp
