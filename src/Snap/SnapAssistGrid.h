#pragma once

#include <QSizeF>
#include <QtGlobal>

#include "Snap/AssistInput.h"

/// The pure rules of snap assist that its panel needs: how many candidates fit a zone, and which inputs end the
/// offer.
namespace qv::snap::SnapAssist {

/// At most this many candidates are offered.
inline constexpr qsizetype maxCandidates = 12;

/// The most cells, at most `count`, whose thumbnail grid (`ui::GridMetrics` with the available width as its
/// maximum) fits `available` in both directions; 0 for a count of 0 or less, 1 for 1 (not measured) and when not even
/// two cells fit.
qsizetype fittingCandidates(qsizetype count, const QSizeF& cellSize, double spacing, const QSizeF& available);

/// Whether the input ends the offer: every input but a pick.
bool dismissal(const AssistInput& input);

}  // namespace qv::snap::SnapAssist
