#include "ExplorerCore/NavigationState.h"

#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"

namespace qv::explorer {

NavigationState::NavigationState(const QString& start, bool reachesComputer, PlatformPaths paths)
    : m_current(FilePath::standardized(start)), m_reachesComputer(reachesComputer), m_paths(std::move(paths))
{
}

std::optional<QString> NavigationState::parentOf(const QString& path) const
{
    if (ComputerLocation::isComputer(path))
        return std::nullopt;
    const QString computer = QString::fromLatin1(ComputerLocation::url);
    if (path == u"/")
        return m_reachesComputer ? std::optional(computer) : std::nullopt;
    if (m_paths.isVolumeRoot(path))
        return m_reachesComputer ? std::optional(computer) : m_paths.mountParent(path);
    const auto parent = FilePath::parent(path);
    return parent ? std::optional(FilePath::standardized(*parent)) : std::nullopt;
}

void NavigationState::pushBack(const QString& path)
{
    m_back.push_back(path);
    while (qsizetype(m_back.size()) > historyLimit)
        m_back.pop_front();
}

void NavigationState::go(const QString& path)
{
    const QString target = FilePath::standardized(path);
    if (target == m_current)
        return;
    pushBack(m_current);
    m_forward.clear();
    m_current = target;
}

std::optional<QString> NavigationState::back()
{
    if (m_back.empty())
        return std::nullopt;
    m_forward.push_back(m_current);
    m_current = m_back.back();
    m_back.pop_back();
    return m_current;
}

std::optional<QString> NavigationState::forward()
{
    if (m_forward.empty())
        return std::nullopt;
    pushBack(m_current);
    m_current = m_forward.back();
    m_forward.pop_back();
    return m_current;
}

std::optional<QString> NavigationState::up()
{
    const auto parent = parentOf(m_current);
    if (!parent)
        return std::nullopt;
    if (*parent == m_current)
        return m_current;
    pushBack(m_current);
    m_forward.clear();
    m_current = *parent;
    return m_current;
}

}  // namespace qv::explorer
