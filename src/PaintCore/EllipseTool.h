#pragma once

#include "PaintCore/DragShapeTool.h"

namespace qv::paint {

/// An ellipse inscribed in the rectangle spanning the press and release pixels.
class EllipseTool final : public DragShapeTool {
public:
    EllipseTool() = default;

    QString name() const override { return QStringLiteral("Ellipse"); }

protected:
    ShapePreview makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const override;
    std::optional<PendingShape> makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                            bool secondaryButton) const override;
};

}  // namespace qv::paint
