#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "PaintCore/RGBA.h"

namespace qv::paintapp {

/// A grid of colour cells, 18 points square on a 22-point pitch, filled in index order row by row; cells
/// without a colour are outlined only. A press on a filled cell picks its colour.
class ColorGridView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cellSize = 18;
    static constexpr int pitch = 22;

    ColorGridView(int columns, int rows, QWidget* parent = nullptr);

    const QList<paint::RGBA>& colors() const { return m_colors; }
    void setColors(const QList<paint::RGBA>& colors);
    /// The index of the filled cell whose square holds `point`, or -1.
    int cellAt(QPointF point) const;

Q_SIGNALS:
    void picked(qv::paint::RGBA color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF cellRect(int index) const;

    int m_columns;
    int m_rows;
    QList<paint::RGBA> m_colors;
};

}  // namespace qv::paintapp
