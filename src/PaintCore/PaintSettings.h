#pragma once

#include <QJsonObject>
#include <QString>

#include "PaintCore/AntialiasLevel.h"
#include "PaintCore/CornerStyle.h"
#include "PaintCore/GridSpacing.h"
#include "PaintCore/ImageEncoders.h"
#include "PaintCore/ImageFormat.h"
#include "PaintCore/LengthUnit.h"
#include "PaintCore/RibbonTab.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::paint {

/// The paint program's one settings record, stored as JSON under key() in the suite's shared domain and
/// shared by three processes: the agent's paint pane writes all of it, the paint window writes its view
/// fields (showsRulers ... activeRibbonTab) through mergingViewFields(), the explorer reads "defaultFormat".
/// Decoding is lenient per field: a missing or null key or an unknown raw value takes the default silently,
/// a value of the wrong JSON type takes the default and is logged, so one bad field never costs the others.
/// Decoding applies no ranges; every reader calls validated() next.
struct PaintSettings {
    static QString key() { return QStringLiteral("paint.settings"); }
    static constexpr qint64 dimensionMin = 1;
    static constexpr qint64 dimensionMax = 20000;
    static constexpr qint64 undoLevelsMin = 1;
    static constexpr qint64 undoLevelsMax = 200;

    // Preferences proper.
    qint64 newWidth = 1280;
    qint64 newHeight = 720;
    ImageFormat defaultFormat = ImageFormat::png;
    qint64 undoLevels = 50;
    bool persistsCustomColors = true;
    CornerStyle shapeCorners = CornerStyle::sharp;
    AntialiasLevel antialiasing = AntialiasLevel::off;
    // View fields.
    bool showsRulers = false;
    LengthUnit rulerUnit = LengthUnit::pixels;
    bool showsGridLines = false;
    bool snapsToGrid = false;
    GridSpacing gridSpacing = GridSpacing::automatic();
    bool showsStatusBar = true;
    bool ribbonCollapsed = false;
    RibbonTab activeRibbonTab = RibbonTab::home;

    /// Sizes in 1...20000, undo levels in 1...200, a fixed grid spacing in 1...500 pixels, a default format
    /// this system cannot write becomes png, an active `file` tab becomes `home`.
    PaintSettings validated(ImageEncoders encoders) const;
    /// The same against the system's encoders, asked only when the default format is one they may lack: the
    /// question loads every image plugin, and a launch would wait for it.
    PaintSettings validated() const;
    /// This record, with each view field that `window` changed relative to `base` taken from `window`.
    PaintSettings mergingViewFields(const PaintSettings& window, const PaintSettings& base) const;
    /// This record's preferences with the view fields of `other`.
    PaintSettings replacingViewFields(const PaintSettings& other) const;

    /// All fifteen keys; the old name "showsPixelGrid" is read but never written.
    QJsonObject toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<PaintSettings> fromJson(const QJsonValue& value);

    bool operator==(const PaintSettings&) const = default;
};

}  // namespace qv::paint
