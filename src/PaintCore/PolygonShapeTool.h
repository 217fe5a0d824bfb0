#pragma once

#include "PaintCore/DragShapeTool.h"
#include "PaintCore/ShapeKind.h"

namespace qv::paint {

/// The gallery shapes (rounded rectangle, triangle ... lightning), fitted into the rectangle spanning the press
/// and release pixels.
class PolygonShapeTool final : public DragShapeTool {
public:
    /// A kind that is no gallery kind is refused: the tool keeps the rounded rectangle.
    explicit PolygonShapeTool(ShapeKind kind = ShapeKind::roundedRectangle);

    QString name() const override { return QStringLiteral("Shape"); }
    ShapeKind kind() const { return m_kind; }
    /// Gallery kinds only; returns false and keeps the current kind for any other.
    bool setKind(ShapeKind kind);

protected:
    ShapePreview makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const override;
    std::optional<PendingShape> makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                            bool secondaryButton) const override;

private:
    ShapeKind m_kind = ShapeKind::roundedRectangle;
};

}  // namespace qv::paint
