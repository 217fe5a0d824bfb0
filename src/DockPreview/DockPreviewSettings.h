#pragma once

#include <QJsonValue>
#include <QSizeF>
#include <QString>

#include "DockPreview/HoverConfig.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailActions.h"

namespace qv::dockpreview {

/// The Dock previews' settings record, JSON under `key()` in the suite domain. Decoding is lenient per member
/// and applies no bounds; every reader and writer goes through `validated()`.
struct DockPreviewSettings {
    static QString key() { return QStringLiteral("dock.settings"); }
    static constexpr double minOpenDwell = 0.1;
    static constexpr double maxOpenDwell = 2.0;
    static constexpr double minThumbnailSize = 90;
    static constexpr double maxThumbnailSize = 400;
    /// Not a setting.
    static constexpr double closeGrace = 0.4;

    /// Seconds the pointer rests on an icon before the panel opens.
    double openDwell = 0.3;
    /// Width of one thumbnail cell, in points.
    double thumbnailSize = 180;
    bool includesMinimized = true;
    ui::ThumbnailActionSet thumbnailActions = ui::ThumbnailActions::defaultEnabled();
    ui::GreenButtonMode greenButtonMode = ui::GreenButtonMode::newSpace;

    /// The size within its range, four by three.
    QSizeF cellSize() const;
    /// The dwell within its range and the constant close grace.
    HoverConfig hoverConfig() const;
    /// Both numbers within their ranges and `close` among the actions.
    DockPreviewSettings validated() const;

    /// The five keys in declaration order; the actions in button order.
    QJsonValue toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<DockPreviewSettings> fromJson(const QJsonValue& value);

    /// Numbers compared exactly, the actions as a set.
    friend bool operator==(const DockPreviewSettings&, const DockPreviewSettings&) = default;
};

}  // namespace qv::dockpreview
