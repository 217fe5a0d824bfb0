#pragma once

#include <optional>
#include <variant>

#include <QPointF>

#include "WindowKit/DockReader.h"

namespace qv::dockpreview {

/// What the hover machine is told. Times are seconds on the module's one steady clock.
namespace hoverinput {
/// One pointer sample: the icon under it (as the module filtered it), whether it is inside the visible panel.
struct Pointer {
    /// Travels with the sample; the machine does not read it.
    QPointF point;
    std::optional<windowkit::DockIcon> over;
    bool insidePanel = false;
    double at = 0;
    bool operator==(const Pointer&) const = default;
};
/// Escape while the panel is open.
struct Escape {
    bool operator==(const Escape&) const = default;
};
/// A window was activated from the panel.
struct Activated {
    bool operator==(const Activated&) const = default;
};
/// A click outside the open panel.
struct ClickOutside {
    bool operator==(const ClickOutside&) const = default;
};
}  // namespace hoverinput

using HoverInput =
    std::variant<hoverinput::Pointer, hoverinput::Escape, hoverinput::Activated, hoverinput::ClickOutside>;

}  // namespace qv::dockpreview
