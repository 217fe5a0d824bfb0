#include "ExplorerCore/ExplorerAction.h"

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::explorer {

QString ExplorerAction::text() const
{
    return std::visit(
        qv::overloaded{
            [](const MoveSelection& m) { return QStringLiteral("moveSelection(%1)").arg(rawString(m.direction)); },
            [](const ExtendSelection& e) { return QStringLiteral("extendSelection(%1)").arg(rawString(e.direction)); },
            [](const JumpTo& j) { return QStringLiteral("jumpTo(%1)").arg(j.character); },
            [](Command c) { return rawString(c); },
        },
        value);
}

}  // namespace qv::explorer
