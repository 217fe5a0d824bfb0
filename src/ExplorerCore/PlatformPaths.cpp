#include "ExplorerCore/PlatformPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include <QDir>
#include <QStandardPaths>

#include "ExplorerCore/FilePath.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv::explorer {

namespace {

std::optional<QString> absoluteOrNone(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return FilePath::standardized(path);
}

QString loginName()
{
    const QString fromEnvironment = qEnvironmentVariable("USER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return {};
}

}  // namespace

PlatformPaths::PlatformPaths(Folders folders) : m_folders(std::move(folders))
{
    m_folders.home = FilePath::standardized(m_folders.home);
    m_folders.dataHome = FilePath::standardized(m_folders.dataHome);
    for (auto* folder : {&m_folders.desktop, &m_folders.videos, &m_folders.runtimeDirectory})
        if (*folder)
            *folder = absoluteOrNone(**folder);
}

const PlatformPaths& PlatformPaths::system()
{
    static const PlatformPaths paths(systemFolders());
    return paths;
}

PlatformPaths::Folders PlatformPaths::systemFolders()
{
    return Folders{
        QDir::homePath(),
        SatelliteLocations::dataHome(),
        absoluteOrNone(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
        absoluteOrNone(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)),
        loginName(),
        absoluteOrNone(qEnvironmentVariable("XDG_RUNTIME_DIR")),
    };
}

QString PlatformPaths::trashFiles() const
{
    return FilePath::child(m_folders.dataHome, u"Trash/files");
}

QString PlatformPaths::quickActionsFolder() const
{
    return FilePath::child(m_folders.dataHome, u"quorvelle/quick-actions");
}

std::optional<QString> PlatformPaths::userFolder(const std::optional<QString>& folder) const
{
    if (!folder || *folder == m_folders.home)
        return std::nullopt;
    return folder;
}

std::optional<QString> PlatformPaths::desktop() const
{
    return userFolder(m_folders.desktop);
}

std::optional<QString> PlatformPaths::movies() const
{
    return userFolder(m_folders.videos);
}

QStringList PlatformPaths::mountParents() const
{
    QStringList parents;
    // A name with a slash would reach outside the parent; no such login exists, so none is taken.
    if (!m_folders.userName.isEmpty() && !m_folders.userName.contains(u'/') && m_folders.userName != u"."
        && m_folders.userName != u"..") {
        parents << QStringLiteral("/media/") + m_folders.userName << QStringLiteral("/run/media/") + m_folders.userName;
    }
    parents << QStringLiteral("/media") << QStringLiteral("/mnt");
    return parents;
}

std::optional<QString> PlatformPaths::mountParent(const QString& path) const
{
    const QString p = FilePath::normalize(path);
    std::optional<QString> best;
    for (const QString& parent : mountParents())
        if (p != parent && FilePath::isWithin(p, parent) && (!best || parent.size() > best->size()))
            best = parent;
    return best;
}

bool PlatformPaths::isVolumeRoot(const QString& path) const
{
    const QString p = FilePath::normalize(path);
    if (mountParents().contains(p))
        return false;
    const auto parent = mountParent(p);
    return parent && FilePath::parent(p) == *parent;
}

std::optional<QString> PlatformPaths::phonesFolder() const
{
    if (!m_folders.runtimeDirectory)
        return std::nullopt;
    return FilePath::child(FilePath::child(*m_folders.runtimeDirectory, QString::fromLatin1(phonesParentComponent)),
                           QString::fromLatin1(phonesComponent));
}

}  // namespace qv::explorer
