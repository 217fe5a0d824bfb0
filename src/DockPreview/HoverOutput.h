#pragma once

#include <variant>

#include "WindowKit/DockReader.h"

namespace qv::dockpreview {

/// What the owner of the hover machine does next.
namespace hoveroutput {
/// Open the panel for this icon.
struct Open {
    windowkit::DockIcon icon;
    bool operator==(const Open&) const = default;
};
/// The open panel now belongs to this icon.
struct SwitchTo {
    windowkit::DockIcon icon;
    bool operator==(const SwitchTo&) const = default;
};
struct None {
    bool operator==(const None&) const = default;
};
struct Close {
    bool operator==(const Close&) const = default;
};
}  // namespace hoveroutput

using HoverOutput = std::variant<hoveroutput::Open, hoveroutput::SwitchTo, hoveroutput::None, hoveroutput::Close>;

}  // namespace qv::dockpreview
