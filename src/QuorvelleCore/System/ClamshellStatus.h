#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QVariantMap>

namespace qv {

/// The lid and sleep state, read once on demand. A fact whose source is missing is absent.
struct ClamshellStatus {
    /// Where the facts come from. Production: logind's manager properties on the system bus, then the
    /// ACPI lid buttons under "/proc"; tests pass their own.
    struct Sources {
        /// The properties "LidClosed", "HandleLidSwitch" and "BlockInhibited" of
        /// org.freedesktop.login1.Manager, or none when logind cannot be reached.
        std::function<std::optional<QVariantMap>()> logind;
        QString procRoot = QStringLiteral("/proc");

        static Sources system();
    };

    std::optional<bool> isClosed;       ///< logind "LidClosed", else "/proc/acpi/button/lid/*/state"
    std::optional<bool> causesSleep;    ///< logind "HandleLidSwitch" suspends or hibernates
    std::optional<bool> sleepDisabled;  ///< logind "BlockInhibited" names "sleep"

    bool operator==(const ClamshellStatus&) const = default;

    static ClamshellStatus current(const Sources& sources = Sources::system());
};

}  // namespace qv
