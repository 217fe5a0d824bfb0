#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <QJsonObject>
#include <QString>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// The format of a new blank image; the raw value is that of the paint model's format of the same name.
enum class NewImageFormat { png, jpeg, bmp, tiff };

/// Three letters each: "png", "jpg", "bmp", "tif".
QString fileExtension(NewImageFormat format);
/// The MIME type: "image/png", "image/jpeg", "image/bmp", "image/tiff".
QString contentType(NewImageFormat format);
/// The format the paint settings name by raw value (exact); png for none and for anything else, gif and heic
/// included.
NewImageFormat newImageFormat(const std::optional<QString>& paintSetting);

/// The pixel size of every new image.
inline constexpr int kBlankImageWidth = 1024;
inline constexpr int kBlankImageHeight = 768;

/// The one member the explorer reads of the paint program's settings record, stored under `key` in the suite
/// domain. Decoding ignores every other member of that record.
struct PaintPeek {
    static QString key() { return QStringLiteral("paint.settings"); }

    std::optional<QString> defaultFormat;

    /// "defaultFormat" only when present.
    QJsonObject toJson() const;
    /// A non-text "defaultFormat" fails the decoding; absent or null gives none.
    static Expected<PaintPeek, QString> fromJson(const QJsonValue& value);

    bool operator==(const PaintPeek&) const = default;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::NewImageFormat> {
    using T = qv::explorer::NewImageFormat;
    static constexpr std::array<EnumEntry<T, std::string_view>, 4> entries{{
        {T::png, "png"},
        {T::jpeg, "jpeg"},
        {T::bmp, "bmp"},
        {T::tiff, "tiff"},
    }};
};
