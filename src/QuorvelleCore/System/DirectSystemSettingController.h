#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "QuorvelleCore/System/SystemSettingControlling.h"

namespace qv {

class DomainDefaults;
class SettingsStore;

/// Changes other components' preferences and keeps the values it replaced in the shared suite domain
/// ("system.applied": the applied ids in order; "system.original.<id>": the setting and the replaced
/// values), so they are restored at the next orderly stop even after a crash.
///
/// Only settings compiled into this build can be applied or restored, and their domain and keys always
/// come from that definition, never from a stored record. The replaced values are stored and read back
/// before the first foreign value is written; an id listed without a readable record is reported and
/// never captured again (the foreign values then may be the suite's own).
class DirectSystemSettingController final : public SystemSettingControlling {
public:
    using Restart = std::function<void(const QString& process)>;

    static inline const QString appliedKey = QStringLiteral("system.applied");
    static inline const QString originalKeyPrefix = QStringLiteral("system.original.");

    /// The settings of this build: native tiling.
    static QList<SystemSetting> knownSettings();

    /// `restart` is called after writing or restoring a setting that names a process. Linux desktop
    /// components follow their settings live, so the default does nothing: no process is ever killed.
    DirectSystemSettingController(std::shared_ptr<DomainDefaults> defaults, SettingsStore& settings,
                                  QList<SystemSetting> definitions = knownSettings(), Restart restart = {});

    bool canChange() const override { return true; }
    /// A setting of this build whose every key its domain holds and may write (the build's definition, never the
    /// caller's keys).
    bool canApply(const SystemSetting& setting) const override;
    /// `notPermitted` for a setting unknown to this build or whose keys cannot be written here (nothing
    /// is written then); `originalUnavailable` when the replaced values cannot be kept, as in a settings
    /// domain that is not persistent (its values would not survive a crash).
    Result apply(const SystemSetting& setting) override;
    Result restore(const SystemSetting& setting) override;
    Result restoreAll() override;
    bool isApplied(const SystemSetting& setting) const override;
    QList<SystemSetting> applied() const override;

private:
    struct StoredOriginal;

    std::optional<SystemSetting> definition(const QString& id) const;
    QStringList appliedIDs() const;
    std::optional<StoredOriginal> stored(const QString& id) const;

    const std::shared_ptr<DomainDefaults> m_defaults;
    SettingsStore& m_settings;
    const QList<SystemSetting> m_definitions;
    const Restart m_restart;
};

}  // namespace qv
