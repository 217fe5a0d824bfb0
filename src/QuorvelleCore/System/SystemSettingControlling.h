#pragma once

#include <QList>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/System/SystemSetting.h"
#include "QuorvelleCore/System/SystemSettingError.h"

namespace qv {

/// What the suite sees of the system settings it changes and restores. Main thread only.
class SystemSettingControlling {
public:
    using Result = Expected<void, SystemSettingError>;

    SystemSettingControlling() = default;
    virtual ~SystemSettingControlling();
    SystemSettingControlling(const SystemSettingControlling&) = delete;
    SystemSettingControlling& operator=(const SystemSettingControlling&) = delete;

    /// Whether this controller may change system settings at all.
    virtual bool canChange() const = 0;
    /// Whether `setting` could be written here now (its component's schema and keys exist); `canChange()`
    /// unless the controller knows better.
    virtual bool canApply(const SystemSetting& setting) const;
    virtual Result apply(const SystemSetting& setting) = 0;
    virtual Result restore(const SystemSetting& setting) = 0;
    /// Restores every applied setting in order; the first error stops it.
    virtual Result restoreAll() = 0;
    virtual bool isApplied(const SystemSetting& setting) const = 0;
    virtual QList<SystemSetting> applied() const = 0;
};

}  // namespace qv
