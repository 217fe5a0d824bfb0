#include "Platform/XdgDirs.h"

#include <QDir>

namespace qv::platform::XdgDirs {

namespace {

QString absoluteHomeFolder(const char* variable, QLatin1String fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallback);
}

QStringList absoluteFolderList(const char* variable, const QStringList& fallback)
{
    QStringList folders;
    for (const QString& entry : qEnvironmentVariable(variable).split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            folders.append(QDir::cleanPath(entry));
    }
    return folders.isEmpty() ? fallback : folders;
}

}  // namespace

QString dataHome()
{
    return absoluteHomeFolder("XDG_DATA_HOME", QLatin1String(".local/share"));
}

QStringList dataDirs()
{
    return absoluteFolderList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QStringList dataSearchPath()
{
    return QStringList{dataHome()} + dataDirs();
}

QString configHome()
{
    return absoluteHomeFolder("XDG_CONFIG_HOME", QLatin1String(".config"));
}

QStringList configDirs()
{
    return absoluteFolderList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList currentDesktops()
{
    QStringList names;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names.append(name.toLower());
    return names;
}

}  // namespace qv::platform::XdgDirs
