#pragma once

#include <optional>

#include <QFont>
#include <QString>

#include "ExplorerCore/CommandID.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

// What only the ribbon's files share.
namespace qv::explorerapp::ribbon {

/// The small system font, 11 of the regular 13, for every ribbon control.
inline QFont smallFont(const QFont& regular)
{
    QFont font = regular;
    font.setPointSizeF(regular.pointSizeF() * 11.0 / 13.0);
    return font;
}

/// A box given with y growing upwards inside a parent `parentHeight` high, as Qt's top edge.
constexpr int top(int bottom, int height, int parentHeight)
{
    return parentHeight - bottom - height;
}

/// The command a control names by its object name; none for a missing or unknown one.
inline std::optional<explorer::CommandID> commandNamed(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return enumFromString<explorer::CommandID>(name);
}

}  // namespace qv::explorerapp::ribbon
