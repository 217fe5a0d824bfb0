#pragma once

#include <QList>

#include "ExplorerCore/CommandNode.h"
#include "ExplorerCore/RibbonTabID.h"

namespace qv::explorer {

/// The button size of a whole ribbon group.
enum class RibbonButtonSize { large, small };

/// One group of a ribbon tab.
struct RibbonGroup {
    RibbonGroupID id = RibbonGroupID::clipboard;
    QList<CommandNode> nodes;
    RibbonButtonSize size = RibbonButtonSize::large;
    bool showsTitle = true;
    bool operator==(const RibbonGroup&) const = default;
};

/// A tab's body: a menu (the File tab) or groups.
struct RibbonTabBody {
    enum class Kind { menu, groups };

    Kind kind = Kind::groups;
    QList<CommandNode> menu;
    QList<RibbonGroup> groups;

    static RibbonTabBody ofMenu(QList<CommandNode> nodes) { return {Kind::menu, std::move(nodes), {}}; }
    static RibbonTabBody ofGroups(QList<RibbonGroup> groups) { return {Kind::groups, {}, std::move(groups)}; }
    bool operator==(const RibbonTabBody&) const = default;
};

struct RibbonTab {
    RibbonTabID id = RibbonTabID::home;
    RibbonTabBody body;

    /// The nodes of a menu body; empty for groups.
    QList<CommandNode> menu() const
    {
        return body.kind == RibbonTabBody::Kind::menu ? body.menu : QList<CommandNode>();
    }
    bool operator==(const RibbonTab&) const = default;
};

}  // namespace qv::explorer

template <>
struct qv::EnumTraits<qv::explorer::RibbonButtonSize> {
    using T = qv::explorer::RibbonButtonSize;
    static constexpr std::array<EnumEntry<T, std::string_view>, 2> entries{{
        {T::large, "large"},
        {T::small, "small"},
    }};
};
