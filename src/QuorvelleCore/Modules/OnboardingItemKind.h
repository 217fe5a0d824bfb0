#pragma once

#include <variant>

#include <QStringList>

#include "QuorvelleCore/Modules/PermissionKind.h"
#include "QuorvelleCore/System/SystemSetting.h"

namespace qv {

/// What an onboarding item asks of the user.
namespace onboardingkind {
struct Permission {
    PermissionKind permission;
    bool operator==(const Permission&) const = default;
};
/// A system setting the suite can change for the user.
struct SystemSettingChange {
    SystemSetting setting;
    bool operator==(const SystemSettingChange&) const = default;
};
/// Become the default application for these content (MIME) types.
struct DefaultHandler {
    QStringList contentTypes;
    bool operator==(const DefaultHandler&) const = default;
};
/// Something to read and acknowledge.
struct Notice {
    bool operator==(const Notice&) const = default;
};
}  // namespace onboardingkind

using OnboardingItemKind = std::variant<onboardingkind::Permission, onboardingkind::SystemSettingChange,
                                        onboardingkind::DefaultHandler, onboardingkind::Notice>;

}  // namespace qv
