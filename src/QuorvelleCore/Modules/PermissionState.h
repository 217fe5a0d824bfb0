#pragma once

#include <variant>

#include <QList>
#include <QSet>
#include <QStringList>

#include "QuorvelleCore/Modules/PermissionKind.h"

namespace qv {

struct OnboardingItem;

/// The state of one permission for the enabled modules.
namespace permissionstate {
/// Missing, and only optional items ask for it: the enabled modules that do, each once, in item order.
struct Partial {
    QStringList moduleIDs;
    bool operator==(const Partial&) const = default;
};
struct Granted {
    bool operator==(const Granted&) const = default;
};
/// Missing, and a required item asks for it, or no enabled module asks for it at all.
struct Missing {
    bool operator==(const Missing&) const = default;
};
}  // namespace permissionstate

using PermissionState = std::variant<permissionstate::Partial, permissionstate::Granted, permissionstate::Missing>;

/// Only items of enabled modules that ask for `kind` count; the first required one makes it missing.
PermissionState permissionState(PermissionKind kind, bool granted, const QList<OnboardingItem>& items,
                                const QSet<QString>& enabledModuleIDs);

}  // namespace qv
