#include "WindowKitX11/AppIdentityResolver.h"

#include <QFile>
#include <QFileInfo>

#include "WindowKitX11/WindowDetails.h"

namespace qv::windowkit {

namespace {

/// A _KDE_NET_WM_DESKTOP_FILE value is an id or a path, with or without the suffix.
QString desktopFileId(QString value)
{
    value = value.trimmed();
    if (value.contains(u'/'))
        value = QFileInfo(value).fileName();
    if (value.endsWith(QLatin1String(".desktop")))
        value.chop(int(sizeof(".desktop") - 1));
    return value;
}

}  // namespace

AppIdentityResolver::AppIdentityResolver(platform::DesktopEntryIndex index, ProcessName processName)
    : m_index(std::move(index)), m_processName(std::move(processName))
{
}

QString AppIdentityResolver::commandName(qint32 pid)
{
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

void AppIdentityResolver::beginPass()
{
    m_index.refreshIfChanged();
}

AppIdentityResolver::Identity AppIdentityResolver::resolve(const WindowDetails& window) const
{
    std::optional<QString> id;
    if (window.gtkApplicationId && !window.gtkApplicationId->trimmed().isEmpty())
        id = window.gtkApplicationId->trimmed();
    else if (window.kdeDesktopFile && !desktopFileId(*window.kdeDesktopFile).isEmpty())
        id = desktopFileId(*window.kdeDesktopFile);

    std::optional<platform::DesktopEntryIndex::Entry> entry;
    if (id) {
        entry = m_index.entry(*id);
    } else {
        entry = m_index.entryForWMClass(window.wmClassName);
        if (!entry)
            entry = m_index.entryForWMClass(window.wmClassInstance);
        if (entry)
            id = entry->id;
        else if (!window.wmClassName.isEmpty())
            id = window.wmClassName;
    }

    Identity identity;
    identity.bundleID = id;
    if (entry && !entry->name.isEmpty())
        identity.name = entry->name;
    else if (!window.wmClassName.isEmpty())
        identity.name = window.wmClassName;
    else if (const auto pid = window.pid(); pid && m_processName)
        identity.name = m_processName(*pid);
    return identity;
}

}  // namespace qv::windowkit
