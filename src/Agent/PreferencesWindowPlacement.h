#pragma once

#include <optional>

#include <QRect>

namespace qv::agent {

/// Where the preferences window goes when it is shown: pure, in Qt's global logical pixels.
namespace PreferencesWindowPlacement {

struct Screen {
    QRect frame;      ///< the whole screen
    QRect available;  ///< without panels and docks
};

/// The new frame of a window at `window` (its outer frame) whose screen has the frame `windowScreen` (none
/// when it is on no screen), for the screen under the pointer `target`. None: the window stays, because no
/// screen is under the pointer or the window is on that screen already (so a window the user moved there
/// keeps its place). Otherwise the window's size centred on the target's available area and kept inside it.
std::optional<QRect> moved(const QRect& window, const std::optional<QRect>& windowScreen,
                           const std::optional<Screen>& target);

/// `frame` moved (never resized) so that it lies inside `area` as far as it fits; a frame wider or taller
/// than the area keeps its top-left corner at the area's.
QRect keptInside(const QRect& frame, const QRect& area);

}  // namespace PreferencesWindowPlacement

}  // namespace qv::agent
