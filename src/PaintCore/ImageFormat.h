#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qv::paint {

/// The six file formats the paint program reads and writes. The raw value is what settings store; the file
/// extension is what new file names get.
enum class ImageFormat { png, jpeg, bmp, tiff, gif, heic };

/// The format a file extension names, ignoring case ("jpe", "dib", "heif" ... included); nothing otherwise.
std::optional<ImageFormat> imageFormatForExtension(QStringView extension);

/// Every extension, in lower case, that names `format`: the ones a picture of that format may be found under.
QStringList imageFormatExtensions(ImageFormat format);

}  // namespace qv::paint

template <>
struct qv::EnumTraits<qv::paint::ImageFormat> {
    using T = qv::paint::ImageFormat;
    static constexpr std::array<EnumEntry<T, std::string_view>, 6> entries{{
        {T::png, "png"},
        {T::jpeg, "jpeg"},
        {T::bmp, "bmp"},
        {T::tiff, "tiff"},
        {T::gif, "gif"},
        {T::heic, "heic"},
    }};
};
