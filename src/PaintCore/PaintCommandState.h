#pragma once

#include "PaintCore/ZoomLevel.h"

namespace qv::paint {

/// What the enabling of commands depends on; the window builds it from the document, the undo stack, the
/// pasteboard and the recent-files list.
struct PaintCommandState {
    /// A selection of positive width and height exists.
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;
    /// A long-running operation holds the window.
    bool isBusy = false;
    /// The pasteboard offers an image file or a bitmap.
    bool hasPasteboardImage = false;
    ZoomLevel zoom = ZoomLevel::normal();
    bool hasRecentFiles = false;

    bool operator==(const PaintCommandState&) const = default;
};

}  // namespace qv::paint
