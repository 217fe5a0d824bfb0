#include "ExplorerCore/NewImageFormat.h"

namespace qv::explorer {

QString fileExtension(NewImageFormat format)
{
    switch (format) {
    case NewImageFormat::png:
        return QStringLiteral("png");
    case NewImageFormat::jpeg:
        return QStringLiteral("jpg");
    case NewImageFormat::bmp:
        return QStringLiteral("bmp");
    case NewImageFormat::tiff:
        return QStringLiteral("tif");
    }
    return QStringLiteral("png");
}

QString contentType(NewImageFormat format)
{
    return QStringLiteral("image/") + rawString(format);
}

NewImageFormat newImageFormat(const std::optional<QString>& paintSetting)
{
    if (!paintSetting)
        return NewImageFormat::png;
    return enumFromString<NewImageFormat>(*paintSetting).value_or(NewImageFormat::png);
}

QJsonObject PaintPeek::toJson() const
{
    QJsonObject o;
    if (defaultFormat)
        o.insert(QStringLiteral("defaultFormat"), *defaultFormat);
    return o;
}

Expected<PaintPeek, QString> PaintPeek::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(QStringLiteral("not an object"));
    const QJsonValue format = value.toObject().value(QStringLiteral("defaultFormat"));
    if (format.isUndefined() || format.isNull())
        return PaintPeek{};
    if (!format.isString())
        return Unexpected(QStringLiteral("defaultFormat is not text"));
    return PaintPeek{format.toString()};
}

}  // namespace qv::explorer
