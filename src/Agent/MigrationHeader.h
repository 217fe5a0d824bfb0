#pragma once

#include <QColor>
#include <QSizeF>
#include <QWidget>

class QImage;
class QPainter;

namespace qv::agent {

/// The still picture at the top of every onboarding page: four grey tiles, an arrow with four progress dots
/// and a blue application window. It is drawn on a 560 × 150 canvas, scaled uniformly to the largest size that
/// fits the space offered and centred there; a space without width or height shows nothing. No state, no
/// input; the arrow's trailing end takes the palette's accent colour.
class MigrationHeader final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSizeF canvas{560.0, 150.0};

    explicit MigrationHeader(QWidget* parent = nullptr);

    /// min(height / 150, width / 560); 0 for a side that is not positive.
    static double scale(QSizeF offered);
    /// Draws the picture fitted into the rectangle (0, 0, offered).
    static void paint(QPainter& painter, QSizeF offered, const QColor& accent);
    /// The picture on a transparent image of `size`, with the palette's accent; a null image for an empty size.
    static QImage render(QSize size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv::agent
