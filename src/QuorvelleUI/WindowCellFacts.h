#pragma once

#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailCell.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowInfo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtGui/QImage>

#include <functional>
#include <optional>

namespace qv::windowkit {
class WindowRegistry;
class WindowService;
}  // namespace qv::windowkit

namespace qv::ui {

/// What a thumbnail cell shows beside its image: the application's icon and the window's full-screen and
/// fills-the-usable-area states. Each is asked of the window service once per window until forgotten, because a
/// panel repaints its cells far more often than a window changes.
class WindowCellFacts {
public:
    using IconSource = std::function<std::optional<QImage>(qint32 pid, const QList<windowkit::WindowInfo>& windows)>;

    WindowCellFacts(windowkit::WindowService& windows, windowkit::WindowRegistry& registry, IconSource icons);

    QImage icon(qint32 pid);
    bool isFullScreen(const windowkit::RegisteredWindow& window);
    bool fillsUsableArea(const windowkit::RegisteredWindow& window, GreenButtonMode mode);
    /// A window's cell with its actions: its title (the application's name for an untitled window), icon,
    /// thumbnail from `images` by window id, states and the other-space badge. Without `probing` the window
    /// service is not asked whether the window is full screen or fills the usable area: both read as no.
    ThumbnailCell windowCell(const windowkit::RegisteredWindow& window, const QHash<quint32, QImage>& images,
                             GreenButtonMode mode, bool probing = true);

    void forgetWindow(const windowkit::WindowHandle& handle);
    void forgetWindows();
    void forgetIcons();

private:
    windowkit::WindowService& m_windows;
    windowkit::WindowRegistry& m_registry;
    IconSource m_icons;
    QHash<windowkit::WindowHandle, bool> m_fullScreenByHandle;
    QHash<windowkit::WindowHandle, bool> m_fillsByHandle;
    QHash<qint32, QImage> m_iconByPid;
};

}  // namespace qv::ui
