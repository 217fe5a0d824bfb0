#include "DockPreview/DockPreviewSettings.h"

#include <QJsonArray>

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::dockpreview {

namespace {

/// Raised to at least `low`, then lowered to at most `high`.
double bounded(double value, double low, double high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

}  // namespace

QSizeF DockPreviewSettings::cellSize() const
{
    const double width = bounded(thumbnailSize, minThumbnailSize, maxThumbnailSize);
    return {width, width * 0.75};
}

HoverConfig DockPreviewSettings::hoverConfig() const
{
    return {bounded(openDwell, minOpenDwell, maxOpenDwell), closeGrace};
}

DockPreviewSettings DockPreviewSettings::validated() const
{
    DockPreviewSettings copy = *this;
    copy.openDwell = bounded(openDwell, minOpenDwell, maxOpenDwell);
    copy.thumbnailSize = bounded(thumbnailSize, minThumbnailSize, maxThumbnailSize);
    copy.thumbnailActions |= ui::ThumbnailActions::alwaysOn();
    return copy;
}

QJsonValue DockPreviewSettings::toJson() const
{
    return json::orderedObject({
        {QStringLiteral("openDwell"), openDwell},
        {QStringLiteral("thumbnailSize"), thumbnailSize},
        {QStringLiteral("includesMinimized"), includesMinimized},
        {QStringLiteral("thumbnailActions"), QJsonArray::fromStringList(ui::ThumbnailActions::names(thumbnailActions))},
        {QStringLiteral("greenButtonMode"), rawString(greenButtonMode)},
    });
}

json::Decoded<DockPreviewSettings> DockPreviewSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    DockPreviewSettings s;
    s.openDwell = lenient<double>(o, u"openDwell").value_or(s.openDwell);
    s.thumbnailSize = lenient<double>(o, u"thumbnailSize").value_or(s.thumbnailSize);
    s.includesMinimized = lenient<bool>(o, u"includesMinimized").value_or(s.includesMinimized);
    // A list holding anything but names is the default set; unknown names alone are merely skipped.
    if (const auto names = lenient<QStringList>(o, u"thumbnailActions"))
        s.thumbnailActions = ui::ThumbnailActions::parse(*names);
    s.greenButtonMode = lenient<ui::GreenButtonMode>(o, u"greenButtonMode").value_or(s.greenButtonMode);
    return s;
}

}  // namespace qv::dockpreview
