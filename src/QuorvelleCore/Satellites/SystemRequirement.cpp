#include "QuorvelleCore/Satellites/SystemRequirement.h"

#include <QStringList>

namespace qv {

namespace {

std::optional<int> parseInteger(const QString& piece)
{
    bool ok = false;
    const int n = piece.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<SystemRequirement::Version> parseVersion(const QString& text)
{
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QList<int> numbers;
    for (const QString& piece : pieces) {
        const auto n = parseInteger(piece);
        if (!n)
            return std::nullopt;
        numbers.append(*n);
    }
    return SystemRequirement::Version{numbers.value(0), numbers.value(1), numbers.value(2)};
}

bool atLeast(const SystemRequirement::Version& v, const SystemRequirement::Version& minimum)
{
    if (v.major != minimum.major)
        return v.major > minimum.major;
    if (v.minor != minimum.minor)
        return v.minor > minimum.minor;
    return v.patch >= minimum.patch;
}

}  // namespace

bool SystemRequirement::isSupported(const Version& version)
{
    return version.major >= minimumMajorVersion;
}

std::optional<SystemRequirement::Version> SystemRequirement::simulatedVersion(const QProcessEnvironment& environment)
{
    if (!environment.contains(QStringLiteral("QV_SIMULATE_MACOS")))
        return std::nullopt;
    return parseVersion(environment.value(QStringLiteral("QV_SIMULATE_MACOS")));
}

QString SystemRequirement::versionText(const Version& version)
{
    QString text = QString::number(version.major) + u'.' + QString::number(version.minor);
    if (version.patch != 0)
        text += u'.' + QString::number(version.patch);
    return text;
}

QString SystemRequirement::expectedPlatform(const QProcessEnvironment& environment)
{
    const QString forced = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!forced.isEmpty()) {
        // "xcb:option=...;wayland": the first entry is tried first.
        const QString first = forced.section(u';', 0, 0);
        return first.section(u':', 0, 0);
    }
    if (environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
        && !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return QStringLiteral("wayland");
    return QStringLiteral("xcb");
}

std::optional<SystemRequirement::Refusal>
SystemRequirement::check(Program program, const QProcessEnvironment& environment, const QString& qtVersion)
{
    if (const auto simulated = simulatedVersion(environment)) {
        if (!isSupported(*simulated))
            return Refusal{versionText(*simulated), QString::number(minimumMajorVersion)};
    } else {
        const auto qt = parseVersion(qtVersion);
        if (!qt || !atLeast(*qt, minimumQtVersion))
            return Refusal{QStringLiteral("Qt ") + qtVersion, QStringLiteral("Qt ") + versionText(minimumQtVersion)};
    }
    if (program == Program::agent) {
        const QString platform = expectedPlatform(environment);
        if (platform != QLatin1String("xcb") || environment.value(QStringLiteral("DISPLAY")).isEmpty())
            return Refusal{platform == QLatin1String("xcb") ? QString() : platform, QStringLiteral("X11")};
    }
    return std::nullopt;
}

}  // namespace qv
