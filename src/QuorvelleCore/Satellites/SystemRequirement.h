#pragma once

#include <optional>

#include <QProcessEnvironment>
#include <QString>

namespace qv {

/// Which programs may run where. Every program needs Qt 6.4 or later; the agent also needs the X11
/// platform. "QV_SIMULATE_MACOS" pretends a system version older or newer than the supported one so that
/// the refusal can be tried anywhere; it replaces the Qt version check, never the platform check.
/// The alert itself lives in QuorvelleCoreUI (`SystemRequirementAlert`).
struct SystemRequirement {
    struct Version {
        int major = 0;
        int minor = 0;
        int patch = 0;
        bool operator==(const Version&) const = default;
    };

    enum class Program { agent, documentApplication };

    /// What the alert shows: the version or platform found and the one required.
    struct Refusal {
        QString found;
        QString required;
        bool operator==(const Refusal&) const = default;
    };

    static constexpr int minimumMajorVersion = 26;
    static constexpr Version minimumQtVersion{6, 4, 0};

    /// The major version alone decides.
    static bool isSupported(const Version& version);
    /// "QV_SIMULATE_MACOS" split at '.', empty pieces dropped, every piece a decimal integer (sign
    /// allowed); major, minor, patch from the first three. Anything else gives none.
    static std::optional<Version> simulatedVersion(const QProcessEnvironment& environment);
    /// "15.4", "15.4.1", "26.0".
    static QString versionText(const Version& version);

    /// Why `program` cannot run here, or none. `qtVersion` is the running Qt library's version text. A
    /// platform refusal names the platform found, or nothing when no X display is set at all.
    static std::optional<Refusal> check(Program program, const QProcessEnvironment& environment,
                                        const QString& qtVersion);
    /// The Qt platform plugin that a new application object would pick in this environment.
    static QString expectedPlatform(const QProcessEnvironment& environment);
};

}  // namespace qv
