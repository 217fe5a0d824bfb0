#pragma once

#include <variant>

#include <QList>

#include "Switcher/SwitcherEntry.h"

namespace qv::switcher {

/// What the owner of a switcher session must do next.
namespace sessionoutput {
/// Open the panel with exactly these entries, `selected` highlighted.
struct ShowPanel {
    QList<SwitcherEntry> entries;
    qsizetype selected = 0;
    bool operator==(const ShowPanel&) const = default;
};
/// Move the highlight.
struct Select {
    qsizetype index = 0;
    bool operator==(const Select&) const = default;
};
/// Close the panel and bring the entry to the front.
struct Activate {
    SwitcherEntry entry;
    bool operator==(const Activate&) const = default;
};
/// Close this window; session and panel stay open.
struct CloseWindow {
    SwitcherEntry entry;
    bool operator==(const CloseWindow&) const = default;
};
struct None {
    bool operator==(const None&) const = default;
};
/// Close the panel without activating anything.
struct Dismiss {
    bool operator==(const Dismiss&) const = default;
};
}  // namespace sessionoutput

using SessionOutput = std::variant<sessionoutput::ShowPanel, sessionoutput::Select, sessionoutput::Activate,
                                   sessionoutput::CloseWindow, sessionoutput::None, sessionoutput::Dismiss>;

}  // namespace qv::switcher
