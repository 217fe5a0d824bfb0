#include "QuorvelleUI/WindowCellFacts.h"

#include "QuorvelleCore/Foundation/L.h"

#include "WindowKit/WindowActionPlan.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowService.h"

namespace qv::ui {

WindowCellFacts::WindowCellFacts(windowkit::WindowService& windows, windowkit::WindowRegistry& registry,
                                 IconSource icons)
    : m_windows(windows), m_registry(registry), m_icons(std::move(icons))
{
}

QImage WindowCellFacts::icon(qint32 pid)
{
    if (const auto it = m_iconByPid.constFind(pid); it != m_iconByPid.cend())
        return *it;
    if (!m_icons)
        return {};
    QList<windowkit::WindowInfo> windows;
    for (const windowkit::RegisteredWindow& window : m_registry.windowsByRecentUse())
        if (window.handle.ownerPID == pid)
            windows.append(window.info());
    const std::optional<QImage> image = m_icons(pid, windows);
    // A miss is not remembered: the next cell asks again.
    if (!image || image->isNull())
        return {};
    m_iconByPid.insert(pid, *image);
    return *image;
}

bool WindowCellFacts::isFullScreen(const windowkit::RegisteredWindow& window)
{
    if (window.isMinimized || !window.handle.hasAXElement())
        return false;
    if (const auto it = m_fullScreenByHandle.constFind(window.handle); it != m_fullScreenByHandle.cend())
        return *it;
    const bool answer = m_windows.isFullScreen(window.handle);
    m_fullScreenByHandle.insert(window.handle, answer);
    return answer;
}

bool WindowCellFacts::fillsUsableArea(const windowkit::RegisteredWindow& window, GreenButtonMode mode)
{
    if (mode != GreenButtonMode::fillScreen || window.isMinimized || !window.handle.hasAXElement())
        return false;
    if (const auto it = m_fillsByHandle.constFind(window.handle); it != m_fillsByHandle.cend())
        return *it;
    const bool answer = windowkit::WindowActionPlan::fillsUsableArea(m_windows.frame(window.handle),
                                                                     m_windows.usableFrame(window.handle));
    m_fillsByHandle.insert(window.handle, answer);
    return answer;
}

void WindowCellFacts::forgetWindow(const windowkit::WindowHandle& handle)
{
    m_fullScreenByHandle.remove(handle);
    m_fillsByHandle.remove(handle);
}

void WindowCellFacts::forgetWindows()
{
    m_fullScreenByHandle.clear();
    m_fillsByHandle.clear();
}

void WindowCellFacts::forgetIcons()
{
    m_iconByPid.clear();
}

ThumbnailCell WindowCellFacts::windowCell(const windowkit::RegisteredWindow& window,
                                          const QHash<quint32, QImage>& images, GreenButtonMode mode, bool probing)
{
    ThumbnailCell cell;
    cell.handle = window.handle;
    cell.title = window.title.trimmed().isEmpty() ? window.appName : window.title;
    cell.appName = window.appName;
    cell.appIcon = icon(window.handle.ownerPID);
    if (window.handle.id)
        cell.thumbnail = images.value(*window.handle.id);
    cell.isMinimized = window.isMinimized;
    cell.isFullScreen = probing && isFullScreen(window);
    if (!window.isOnCurrentSpace)
        cell.badge = L::string(QStringLiteral("common.badge.otherSpace"));
    cell.showsActions = true;
    cell.greenMode = mode;
    cell.fillsUsableArea = probing && fillsUsableArea(window, mode);
    return cell;
}

}  // namespace qv::ui
