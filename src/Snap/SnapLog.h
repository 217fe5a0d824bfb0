#pragma once

#include <optional>
#include <span>

#include <QRectF>
#include <QString>

#include "Snap/GroupManager.h"
#include "Snap/GroupResizer.h"
#include "WindowKit/WindowHandle.h"

class QLoggingCategory;

namespace qv::snap {

/// The one logger of window snapping and the short texts its lines are made of. The texts are for the log only;
/// nothing parses them. Every function is pure and usable on any thread.
namespace SnapLog {

/// "app.quorvelle.snap".
const QLoggingCategory& log();

/// "x=%.1f y=%.1f w=%.1f h=%.1f" of the normalised rectangle.
QString describeLabeled(const QRectF& rect);
/// "(x,y wxh)": the origin as stored, the size without sign, each truncated toward zero. A number that is not
/// finite is written nan, inf or -inf, a finite one beyond 64 bits in full ("%.0f").
QString describe(const QRectF& rect);
/// "vertical@0.500": the axis and the position to three places; the zone indices are left out.
QString describe(const Divider& divider);
/// "id=N", or "tok=N" for a handle without a window number.
QString describe(const windowkit::WindowHandle& window);
/// "WINDOW pedido=RECT aplicado=RECT ok|DIFERE" per application, joined with " | "; "ok" when every edge of the
/// applied frame lies within 1 point of the requested one.
QString describe(std::span<const GroupManager::FrameApplication> applications);

/// Lines of the snapping code, worded once here.
/// "encaixe divergente — pid P janela N: pedido RECT aplicado RECT" ("?" without a window number).
QString frameMismatch(qint32 pid, std::optional<quint32> window, const QRectF& requested, const QRectF& applied);
/// "overlay descartado grupo=N motivo=REASON".
QString overlayDismissed(qint64 groupID, const QString& reason);
/// The dismissal whose reason is that the group dissolved.
QString overlayDismissedGroupDissolved(qint64 groupID);
/// "falha ao devolver o tiling nativo: DESCRIPTION".
QString nativeTilingRestoreFailed(const QString& description);

}  // namespace SnapLog

}  // namespace qv::snap
