#pragma once

#include <array>
#include <optional>

#include <QLocale>
#include <QSizeF>
#include <QString>

#include "PaintCore/PixelSize.h"

namespace qv::paint {

class GridSpacing;

/// A zoom in permille of device pixels per image pixel: 1000 shows one image pixel on one device pixel.
struct ZoomLevel {
    int permille = 1000;

    static constexpr int normalPermille = 1000;
    /// The presets that zooming in and out walks, 12.5 % to 1600 %.
    static constexpr std::array<int, 8> levels{125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    /// The range typed values, the slider and fitting may reach.
    static constexpr int minimumPermille = 100;
    static constexpr int maximumPermille = 16000;
    static constexpr double sliderSnap = 0.012;
    static constexpr std::array<int, 10> gridSteps{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    /// Device pixels between automatic grid lines at least.
    static constexpr double minimumGridSpacing = 8.0;
    /// Device pixels between any drawn grid lines at least.
    static constexpr double minimumFixedGridSpacing = 4.0;

    static ZoomLevel normal() { return {normalPermille}; }
    static ZoomLevel fromPercent(int percent) { return {percent * 10}; }

    double factor() const { return permille / 1000.0; }

    /// The first preset strictly above; 16000 at or beyond it.
    ZoomLevel next() const;
    /// The last preset strictly below; 125 at or under it.
    ZoomLevel previous() const;
    /// The zoom at which an image of `canvas` pixels fits `view` points; 1000 for degenerate input.
    static ZoomLevel fitting(PixelSize canvas, QSizeF view, double backingScale);
    /// A typed zoom such as "150", "12,5 %" or "1e3"; nothing for text that is no positive number.
    static std::optional<ZoomLevel> parsing(const QString& text, const QLocale& locale = QLocale());
    /// "123.4 %" in the locale's digits, without grouping, at most one fraction digit.
    QString formattedPercent(const QLocale& locale = QLocale()) const;

    /// Position on the logarithmic status-bar slider, 0 ... 1.
    double sliderFraction() const;
    /// The zoom at a slider position, snapped to a nearby preset, else a whole percent; within 100 ... 16000.
    static ZoomLevel fromSliderFraction(double fraction);

    /// The automatic grid step: the first of gridSteps at least 8 device pixels long, else 1000.
    int gridStep() const;
    /// The step for a spacing: automatic gives gridStep(), fixed its pixel count.
    int gridStep(const GridSpacing& spacing) const;
    /// Whether grid lines `step` image pixels apart would be at least 4 device pixels apart.
    bool drawsGrid(int step) const;
    /// From 800 % upwards.
    bool showsPixelGrid() const { return permille >= 8000; }
    /// Every tenth line is drawn stronger.
    static bool isMajorGridLine(qint64 index) { return index % 10 == 0; }

    bool operator==(const ZoomLevel&) const = default;
};

}  // namespace qv::paint
