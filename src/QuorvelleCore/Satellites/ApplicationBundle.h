#pragma once

#include <optional>

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qv {

/// A program's bundle folder: "Contents/Info.json" (the keys of the information file), the executable in
/// "Contents/bin/" and the manifest "Contents/Manifest.json". The agent's own bundle is
/// "<prefix>/lib/quorvelle", beside its "<prefix>/bin/quorvelle".
struct ApplicationBundle {
    QString path;  ///< absolute, clean, no trailing '/'

    bool operator==(const ApplicationBundle&) const = default;

    QString infoPath() const;
    /// The information file as an object; none when it cannot be read or is not a JSON object.
    std::optional<QJsonObject> infoDictionary() const;
    /// "CFBundleExecutable" when it is a plain file name: names that are empty, contain '/' or "..", or
    /// start with '.' are refused, so the executable never lies outside "Contents/bin".
    std::optional<QString> executableName() const;
    /// Contents/bin/<executable>, when the name is acceptable.
    std::optional<QString> executablePath() const;
    std::optional<QString> bundleIdentifier() const;
    /// The icon's files that exist, best first: "Contents/Resources/<name>.svg", then ".png", where <name> is
    /// "CFBundleIconFile" less its extension, else "AppIcon". Empty for a name the executable rule refuses.
    QStringList iconFiles() const;

    /// The bundle of the running program: the folder above "Contents/bin" when the executable lies there,
    /// else "<executable's folder>/../lib/quorvelle" when that holds an information file.
    static std::optional<ApplicationBundle> main();
    /// The same rule for any executable path.
    static std::optional<ApplicationBundle> forExecutable(const QString& executablePath);

    static bool isAcceptableExecutableName(const QString& name);
};

}  // namespace qv
