// The browse windows and tabs as a window session: captured at quit front to back, rebuilt when the agent relaunches
// the explorer.
#include <cmath>

#include "ExplorerApp/ExplorerAppDelegate.h"
#include "ExplorerCore/ExplorerWindowLayout.h"
#include "PlatformX11/UriList.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::ExplorerWindowLayout;

namespace {

/// The stored frame as a window frame, or none when it is empty or lies beyond any screen (the record is read
/// from a file anyone of the user may have edited).
std::optional<QRect> windowFrame(const std::optional<QRectF>& stored)
{
    constexpr double bound = 1 << 20;
    if (!stored)
        return std::nullopt;
    const QRectF& frame = *stored;
    for (const double value : {frame.x(), frame.y(), frame.width(), frame.height()})
        if (!std::isfinite(value) || std::abs(value) > bound)
            return std::nullopt;
    if (frame.width() < 1 || frame.height() < 1)
        return std::nullopt;
    return frame.toRect();
}

}  // namespace

SatelliteWindowSession ExplorerAppDelegate::currentSession() const
{
    QList<ExplorerWindowController*> opened;
    for (ExplorerWindowController* controller : windowControllers())
        if (controller->mode() == ExplorerWindowMode::browse)
            opened.append(controller);
    const auto controllerOf = [&opened](const TabbedWindow* window) -> ExplorerWindowController* {
        for (ExplorerWindowController* controller : opened)
            if (controller->window() == window)
                return controller;
        return nullptr;
    };
    // Windows front to back, so that the relaunch knows which one was in front: the first.
    QList<ExplorerWindowController*> browse;
    for (const TabbedWindow* window : TabbedWindow::orderedWindows())
        if (ExplorerWindowController* controller = controllerOf(window); controller && !browse.contains(controller))
            browse.append(controller);
    for (ExplorerWindowController* controller : std::as_const(opened))
        if (!browse.contains(controller))
            browse.append(controller);

    QList<TabbedWindow*> leaders;
    QList<ExplorerWindowLayout::Tab> tabs;
    for (ExplorerWindowController* controller : std::as_const(browse)) {
        TabbedWindow* window = controller->window();
        if (!window)
            continue;
        const QList<TabbedWindow*> group = window->tabbedWindows();
        TabbedWindow* leader = group.isEmpty() ? window : group.front();
        // The whole group was captured through an earlier tab.
        if (leaders.contains(leader))
            continue;
        leaders.append(leader);
        const WindowTabGroup* tabGroup = window->tabGroup();
        const TabbedWindow* selected = tabGroup && tabGroup->selectedWindow() ? tabGroup->selectedWindow() : window;
        for (TabbedWindow* tab : group.isEmpty() ? QList<TabbedWindow*>{window} : group) {
            // A tab that is no browse window is left out.
            const ExplorerWindowController* owner = controllerOf(tab);
            if (!owner)
                continue;
            tabs.append(
                {owner->currentFolder(), QRectF(tab->frame()), QString::number(leaders.size() - 1), tab == selected});
        }
    }
    return ExplorerWindowLayout::session(tabs, m_environment.now());
}

void ExplorerAppDelegate::restoreWindows(const SatelliteWindowSession& session)
{
    QList<QPointer<WindowTabGroup>> fronts;
    for (const ExplorerWindowLayout::Placement& placement : ExplorerWindowLayout::placements(session)) {
        const std::optional<QRect> frame = windowFrame(placement.frame);
        QList<TabbedWindow*> opened;
        // The opened window of each URL, none where it opened nothing, so that the selected index still points
        // at its own folder.
        QList<TabbedWindow*> byIndex;
        for (const QUrl& url : placement.urls) {
            byIndex.append(nullptr);
            // From the URL's bytes, so that a folder whose name is not UTF-8 comes back whole; other schemes and
            // hosts name nothing here.
            const QString folder = platform::localFilePath(url);
            if (folder.isEmpty())
                continue;
            // Each joins next to the tab opened before it, so the tabs keep their order (joining the first tab each
            // time would put every later one right after it, reversed). Restored windows come back in the
            // background, as they were.
            ExplorerWindowController* controller =
                openWindow(folder, opened.isEmpty() ? nullptr : opened.back(), false, frame);
            if (controller && controller->window()) {
                opened.append(controller->window());
                byIndex.back() = controller->window();
            }
        }
        TabbedWindow* selected = nullptr;
        if (placement.selectedIndex && *placement.selectedIndex >= 0 && *placement.selectedIndex < byIndex.size())
            selected = byIndex[*placement.selectedIndex];
        settle(opened, frame, selected);
        if (!opened.isEmpty())
            fronts.append(opened.front()->tabGroup());
    }
    // The windows were saved front to back: raised from the back, the first one ends in front, none activated.
    for (auto group = fronts.crbegin(); group != fronts.crend(); ++group)
        if (*group)
            if (TabbedWindow* shown = (*group)->selectedWindow())
                shown->orderFront();
}

void ExplorerAppDelegate::settle(const QList<TabbedWindow*>& windows, std::optional<QRect> frame,
                                 TabbedWindow* selected)
{
    if (selected) {
        if (WindowTabGroup* group = selected->tabGroup(); group && group->selectedWindow() != selected)
            group->setSelectedWindow(selected);
    }
    if (!frame)
        return;
    for (TabbedWindow* window : windows)
        if (window->frame() != *frame)
            window->setFrame(*frame);
}

}  // namespace qv::explorerapp
