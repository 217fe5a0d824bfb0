#pragma once

#include <array>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailAction.h"

namespace qv::ui {

using ThumbnailActionSet = QSet<ThumbnailAction>;

/// The rules of the thumbnail actions: button order, the actions a user cannot switch off, which actions a
/// window's state allows, and the stored names read back.
struct ThumbnailActions {
    /// The order of the buttons on a thumbnail.
    static constexpr std::array<ThumbnailAction, 4> order{ThumbnailAction::maximize, ThumbnailAction::minimize,
                                                          ThumbnailAction::close, ThumbnailAction::terminate};
    /// Shown whatever the user enabled.
    static ThumbnailActionSet alwaysOn();
    /// The enabled set of a fresh settings record (the same as `alwaysOn`).
    static ThumbnailActionSet defaultEnabled();

    static QString labelKey(ThumbnailAction action);

    /// What the window's state allows. Without an element only `terminate`; otherwise all four, less
    /// `minimize` when minimised, less `maximize` when full screen in `newSpace` mode, or when the window already
    /// fills the usable area (neither minimised nor full screen) in `fillScreen` mode.
    static ThumbnailActionSet available(bool isMinimized, bool isFullScreen, bool hasAXElement,
                                        GreenButtonMode greenMode, bool fillsUsableArea);

    /// The actions named by stored raw values; names of no case (compared exactly) are skipped.
    static ThumbnailActionSet parse(const QStringList& names);
    /// The raw values a set is stored as, in button order; `parse` reads them back.
    static QStringList names(const ThumbnailActionSet& set);

    /// The buttons to show, in `order`: the enabled ones and those always on. Always holds `close`.
    static QList<ThumbnailAction> visible(const ThumbnailActionSet& enabled);

    /// A set in button order, for listing.
    static QList<ThumbnailAction> ordered(const ThumbnailActionSet& set);
};

}  // namespace qv::ui
