#pragma once

#include <QRectF>
#include <QSizeF>

#include "Snap/PanelSize.h"

namespace qv::snap {

/// The measures of the layout strip, in points, at a scale.
class LayoutStripMetrics final {
public:
    explicit LayoutStripMetrics(double scale) : m_scale(scale) {}
    explicit LayoutStripMetrics(PanelSize size) : m_scale(snap::scale(size)) {}

    double scale() const { return m_scale; }
    /// One layout miniature: 96 × 60 at scale 1.
    QSizeF miniature() const { return {96 * m_scale, 60 * m_scale}; }
    double padding() const { return 12 * m_scale; }
    double gap() const { return 6 * m_scale; }
    double closeButtonInset() const;
    double closeButtonSide() const;

    /// The strip holding `count` miniatures (at least room for one).
    QSizeF size(qint64 count) const;
    /// The close button's square at the strip's top right.
    QRectF closeButtonRect(qint64 count) const;

    bool operator==(const LayoutStripMetrics& other) const { return m_scale == other.m_scale; }

private:
    double m_scale;
};

}  // namespace qv::snap
