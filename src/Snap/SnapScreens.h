#pragma once

#include <QList>
#include <QRectF>

/// Which screen a window is on, for the snap module's screen provider.
namespace qv::snap::SnapScreens {

/// The first of `usable` (primary first) that contains the centre of `frame`, else the primary's, else the zero
/// rectangle when there is no screen at all.
QRectF screenFor(const QRectF& frame, const QList<QRectF>& usable);

}  // namespace qv::snap::SnapScreens
