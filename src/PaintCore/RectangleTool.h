#pragma once

#include "PaintCore/DragShapeTool.h"

namespace qv::paint {

/// A rectangle spanning the press and release pixels.
class RectangleTool final : public DragShapeTool {
public:
    RectangleTool() = default;

    QString name() const override { return QStringLiteral("Rectangle"); }

protected:
    ShapePreview makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const override;
    std::optional<PendingShape> makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                            bool secondaryButton) const override;
};

}  // namespace qv::paint
