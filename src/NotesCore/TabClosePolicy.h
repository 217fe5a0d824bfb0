#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>

#include "NotesCore/CloseTabBehavior.h"

// What closing a tab does with its draft.
namespace qv::notes::TabClosePolicy {

/// `window`: a click on the window's own close button; `tab`: anything else (tab bar button, menu, key).
enum class Gesture { tab, window };

enum class Disposition {
    keepLive,    ///< the draft stays one of the session's open drafts
    markClosed,  ///< kept as a retained draft, closed now
    discard,     ///< deleted
    ask,         ///< the save question decides
};

enum class Answer { save, dontSave, cancel };

/// `window` only when the mouse event's location lies in the close button's frame (minimum edges inside,
/// maximum edges outside); `tab` when either is unknown.
Gesture gesture(std::optional<QPointF> mouseLocation, std::optional<QRectF> closeButtonFrame);

/// The window's close button never asks: it keeps the draft of every tab with a file or unsaved text and
/// drops only a clean untitled one. A tab gesture drops clean tabs, asks for dirty ones under `ask`, and
/// under `keepDraftSilently` keeps the draft as a retained one when those are kept, else drops it.
Disposition disposition(Gesture gesture, bool isDirty, bool hasFile, CloseTabBehavior behavior, bool keepsOrphanDrafts);

/// None: the close is cancelled and the tab stays open.
std::optional<Disposition> disposition(Answer answer);

}  // namespace qv::notes::TabClosePolicy
