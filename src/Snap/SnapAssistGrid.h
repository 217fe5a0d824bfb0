#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QtGlobal>

#include "Snap/AssistInput.h"
#include "Snap/Layout.h"
#include "WindowKit/WindowInfo.h"

/// The pure rules of snap assist: which windows are offered, how many fit a zone, which zone is next, and which
/// inputs end the offer.
namespace qv::snap::SnapAssist {

/// At most this many candidates are offered.
inline constexpr qsizetype maxCandidates = 12;

/// The most cells, at most `count`, whose thumbnail grid (`ui::GridMetrics` with the available width as its
/// maximum) fits `available` in both directions; 0 for a count of 0 or less, 1 for 1 (not measured) and when not even
/// two cells fit.
qsizetype fittingCandidates(qsizetype count, const QSizeF& cellSize, double spacing, const QSizeF& available);

/// Up to `limit` of `all`, in order: on the current desktop, not minimised, with an element, not excluded, and not
/// full screen (asked last, only of windows that passed the rest).
QList<windowkit::WindowInfo> candidates(const QList<windowkit::WindowInfo>& all,
                                        const QSet<windowkit::WindowHandle>& excluding, qsizetype limit,
                                        const std::function<bool(const windowkit::WindowHandle&)>& isFullScreen);

/// The first zone of the layout equal (exactly) to none of `filled`.
std::optional<Zone> nextEmptyZone(const Layout& layout, const QList<Zone>& filled);

/// Whether the input ends the offer: every input but a pick.
bool dismissal(const AssistInput& input);

}  // namespace qv::snap::SnapAssist
