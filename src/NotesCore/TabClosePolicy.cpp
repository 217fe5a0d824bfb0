#include "NotesCore/TabClosePolicy.h"

namespace qv::notes::TabClosePolicy {

Gesture gesture(std::optional<QPointF> mouseLocation, std::optional<QRectF> closeButtonFrame)
{
    if (!mouseLocation || !closeButtonFrame)
        return Gesture::tab;
    const QRectF frame = closeButtonFrame->normalized();
    const QPointF p = *mouseLocation;
    const bool inside =
        p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() && p.y() < frame.bottom();
    return inside ? Gesture::window : Gesture::tab;
}

Disposition disposition(Gesture gesture, bool isDirty, bool hasFile, CloseTabBehavior behavior, bool keepsOrphanDrafts)
{
    if (gesture == Gesture::window)
        return isDirty || hasFile ? Disposition::keepLive : Disposition::discard;
    if (!isDirty)
        return Disposition::discard;
    if (behavior == CloseTabBehavior::ask)
        return Disposition::ask;
    return keepsOrphanDrafts ? Disposition::markClosed : Disposition::discard;
}

std::optional<Disposition> disposition(Answer answer)
{
    if (answer == Answer::cancel)
        return std::nullopt;
    return Disposition::discard;
}

}  // namespace qv::notes::TabClosePolicy
