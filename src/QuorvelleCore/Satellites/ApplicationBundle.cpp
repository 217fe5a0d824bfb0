#include "QuorvelleCore/Satellites/ApplicationBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "QuorvelleCore/Foundation/Json.h"

namespace qv {

namespace {

// Information files are a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaximumInfoSize = 1 << 20;

std::optional<QString> stringMember(const std::optional<QJsonObject>& info, QLatin1String key)
{
    if (!info)
        return std::nullopt;
    const QJsonValue v = info->value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

}  // namespace

QString ApplicationBundle::infoPath() const
{
    return path + QLatin1String("/Contents/Info.json");
}

std::optional<QJsonObject> ApplicationBundle::infoDictionary() const
{
    QFile file(infoPath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaximumInfoSize + 1);
    if (bytes.size() > kMaximumInfoSize)
        return std::nullopt;
    const auto parsed = json::parse(bytes);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    return parsed->toObject();
}

QStringList ApplicationBundle::iconFiles() const
{
    const QString name =
        QFileInfo(stringMember(infoDictionary(), QLatin1String("CFBundleIconFile")).value_or(QStringLiteral("AppIcon")))
            .completeBaseName();
    if (!isAcceptableExecutableName(name))
        return {};
    QStringList files;
    for (const char* extension : {".svg", ".png"}) {
        const QString file = path + QLatin1String("/Contents/Resources/") + name + QLatin1String(extension);
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

bool ApplicationBundle::isAcceptableExecutableName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QLatin1String("..")) && !name.startsWith(u'.')
           && !name.contains(QChar(0));
}

std::optional<QString> ApplicationBundle::executableName() const
{
    auto name = stringMember(infoDictionary(), QLatin1String("CFBundleExecutable"));
    if (!name || !isAcceptableExecutableName(*name))
        return std::nullopt;
    return name;
}

std::optional<QString> ApplicationBundle::executablePath() const
{
    const auto name = executableName();
    if (!name)
        return std::nullopt;
    return path + QLatin1String("/Contents/bin/") + *name;
}

std::optional<QString> ApplicationBundle::bundleIdentifier() const
{
    return stringMember(infoDictionary(), QLatin1String("CFBundleIdentifier"));
}

std::optional<ApplicationBundle> ApplicationBundle::forExecutable(const QString& executablePath)
{
    const QFileInfo exe(executablePath);
    const QDir bin = exe.absoluteDir();
    const QString binPath = QDir::cleanPath(bin.absolutePath());
    if (binPath.endsWith(QLatin1String("/Contents/bin")))
        return ApplicationBundle{QDir::cleanPath(binPath + QLatin1String("/../.."))};
    const ApplicationBundle agent{QDir::cleanPath(binPath + QLatin1String("/../lib/quorvelle"))};
    if (QFileInfo::exists(agent.infoPath()))
        return agent;
    return std::nullopt;
}

std::optional<ApplicationBundle> ApplicationBundle::main()
{
    // /proc/self/exe works before any application object exists (the requirement check runs first).
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty())
        return std::nullopt;
    return forExecutable(exe);
}

}  // namespace qv
