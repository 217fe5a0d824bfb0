#pragma once

#include "PaintCore/DragShapeTool.h"

namespace qv::paint {

/// A straight line from the press to the release point; always an outline, whatever the fill.
class LineTool final : public DragShapeTool {
public:
    LineTool() = default;

    QString name() const override { return QStringLiteral("Line"); }

protected:
    ShapePreview makePreview(PixelPoint origin, PixelPoint point, qint64 thickness) const override;
    ShapePreviewColors makeColors(const ToolContext& context, bool secondaryButton) const override;
    std::optional<PendingShape> makePending(PixelPoint origin, PixelPoint point, const ToolContext& context,
                                            bool secondaryButton) const override;
};

}  // namespace qv::paint
