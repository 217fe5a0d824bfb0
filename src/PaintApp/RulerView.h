#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "PaintCore/LengthUnit.h"

namespace qv::paintapp {

/// A ruler along the top or the left of the canvas's scroll view: tick marks and numbers in a length unit,
/// aligned with the canvas pixels at the current zoom and on device pixels, and a marker line at the pointer's
/// pixel. It keeps no settings: its owner sets the unit and the pointer pixel, and hears of a unit picked in the
/// context menu through `unitRequested`. Without the canvas view as client it shows only its background.
/// Main thread only.
class RulerView final : public QWidget {
    Q_OBJECT
public:
    /// Pixels per inch the ticks assume, whatever the image's own resolution.
    static constexpr qint64 dotsPerInch = 96;
    /// Points before the dirty area whose number may still reach into it.
    static constexpr double labelReach = 32;

    explicit RulerView(Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    paint::LengthUnit unit() const { return m_unit; }
    /// Redraws when the unit changes.
    void setUnit(paint::LengthUnit unit);
    QWidget* clientView() const { return m_client; }
    /// The ruler measures a canvas view; any other widget leaves it blank.
    void setClientView(QWidget* client);
    const std::optional<qint64>& cursorPixel() const { return m_cursorPixel; }
    /// The pointer's pixel along this ruler's axis; none hides the marker. Only the strips of the old and the
    /// new marker are redrawn.
    void setCursorPixel(std::optional<qint64> pixel);
    void forgetPointerMarker() { setCursorPixel(std::nullopt); }

    /// The ruler coordinate of the pixel's leading edge, rounded down to the device-pixel grid; 0 without a
    /// canvas view.
    double position(qint64 pixel) const;
    /// The strip the marker line of the pixel may touch.
    QRectF markerStrip(qint64 pixel) const;

Q_SIGNALS:
    /// Also for the unit already in use.
    void unitRequested(qv::paint::LengthUnit unit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double backingScale() const;
    /// Where the canvas's (0, 0) lies in this ruler's coordinates.
    QPointF canvasOrigin() const;
    void unitPicked(const QVariant& data);

    Qt::Orientation m_orientation;
    paint::LengthUnit m_unit = paint::LengthUnit::pixels;
    QPointer<QWidget> m_client;
    std::optional<qint64> m_cursorPixel;
};

}  // namespace qv::paintapp
