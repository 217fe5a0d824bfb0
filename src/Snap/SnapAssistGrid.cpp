#include "Snap/SnapAssistGrid.h"

#include "QuorvelleUI/GridMetrics.h"

namespace qv::snap::SnapAssist {

qsizetype fittingCandidates(qsizetype count, const QSizeF& cellSize, double spacing, const QSizeF& available)
{
    if (count <= 0)
        return 0;
    if (count == 1)
        return 1;
    for (qsizetype n = count; n >= 2; --n) {
        const QSizeF content = ui::GridMetrics::compute(n, cellSize, spacing, available.width()).contentSize;
        if (content.width() <= available.width() && content.height() <= available.height())
            return n;
    }
    return 1;
}

bool dismissal(const AssistInput& input)
{
    return input.kind != AssistInput::Kind::pick;
}

}  // namespace qv::snap::SnapAssist
