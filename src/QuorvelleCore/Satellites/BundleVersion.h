#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>

namespace qv {

/// The version shown when no information file gives one: the suite's, from the build's one place (the project's
/// VERSION), which also writes every bundle's information file.
extern const QString appVersion;

/// Version, build and source revision of a bundle as its "Contents/Info.json" states them. Compared for
/// equality only: ordering version strings is the update policy's business.
struct BundleVersion {
    static inline const QString developmentBuild = QStringLiteral("dev");

    QString version;
    QString build;
    std::optional<QString> commit;

    bool operator==(const BundleVersion&) const = default;

    /// "CFBundleShortVersionString" must be a string; "CFBundleVersion" gives the build (else empty),
    /// a non-empty "QVBuildCommit" the commit.
    static std::optional<BundleVersion> fromInfoDictionary(const QJsonObject& info);
    /// As above; an absent dictionary or one without a version gives `appVersion` (dev).
    static BundleVersion resolve(const std::optional<QJsonObject>& info);
    /// The running program's bundle, read on each call.
    static BundleVersion current();

    /// "2.0 (7 · abc)", "1.58.0 (dev)".
    QString displayString() const;
};

}  // namespace qv
