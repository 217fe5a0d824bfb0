#pragma once

#include <optional>

#include <QStringList>

#include "QuorvelleCore/System/SystemSettingControlling.h"

namespace qv {

/// Records what was applied and restored, for tests of the settings' users.
class FakeSystemSettingController final : public SystemSettingControlling {
public:
    bool changeAllowed = true;
    /// What `canApply` answers for every setting.
    bool applyPossible = true;
    std::optional<SystemSettingError> applyError;
    std::optional<SystemSettingError> restoreError;
    QList<SystemSetting> appliedSettings;
    QStringList appliedIDs;
    QStringList restoredIDs;

    bool canChange() const override { return changeAllowed; }
    bool canApply(const SystemSetting&) const override { return applyPossible; }
    Result apply(const SystemSetting& setting) override;
    Result restore(const SystemSetting& setting) override;
    Result restoreAll() override;
    bool isApplied(const SystemSetting& setting) const override;
    QList<SystemSetting> applied() const override { return appliedSettings; }
};

}  // namespace qv
