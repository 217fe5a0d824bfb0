#include <cmath>

#include <QMenu>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandBarView.h"
#include "ExplorerApp/CommandMenuKeys.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/RibbonView.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::CommandID;

// MARK: suite preferences

void ExplorerWindowController::apply(const RerurPreferences& rerur)
{
    setShortcutPolicy(rerur.shortcutPolicy(SatelliteModuleID::explorer));
    updateTitle();
}

// MARK: surface

CommandSurfaceView* ExplorerWindowController::makeSurface()
{
    CommandSurfaceView* surface = nullptr;
    if (m_settings.commandSurface == explorer::CommandSurface::ribbon) {
        surface = new RibbonView(*m_actions, m_settings.ribbonCollapsed);
        surface->setObjectName(QStringLiteral("explorerRibbon"));
    } else {
        surface = new CommandBarView(*m_actions);
    }
    wireSurface(surface);
    return surface;
}

void ExplorerWindowController::wireSurface(CommandSurfaceView* surface)
{
    // The command bar asks nothing of the window.
    auto* ribbon = qobject_cast<RibbonView*>(surface);
    if (!ribbon)
        return;
    RibbonView::WindowSources sources;
    sources.recentFolders = [self = QPointer(this)] {
        QList<RibbonView::RecentFolder> folders;
        if (!self)
            return folders;
        for (const RecentFolderEntry& entry : self->recentFolderEntries())
            folders.append({entry.title, entry.folder});
        return folders;
    };
    sources.dynamicSubmenu = [self = QPointer(this)](CommandID command) -> QMenu* {
        return self ? self->dynamicSubmenu(command) : nullptr;
    };
    ribbon->setWindowSources(std::move(sources));
    connect(ribbon, &RibbonView::openFolder, this, [this](const QString& folder) { goTo(folder); });
}

QList<ExplorerWindowController::RecentFolderEntry> ExplorerWindowController::recentFolderEntries() const
{
    QList<RecentFolderEntry> entries;
    if (!m_services.recents)
        return entries;
    // The tree's titles: a favorite and a standard folder read as they do in the sidebar.
    for (const QString& folder : m_services.recents->folders())
        entries.append({m_treeModel->displayTitle(folder), folder});
    return entries;
}

void ExplorerWindowController::applyCommandSurface()
{
    // A change of the collapsed state alone leaves the ribbon shown as it is.
    if (m_surface->surface() && m_surface->surface()->kind() == m_settings.commandSurface)
        return;
    // The host hands the new surface the keys, the context and the command callback of the old one.
    m_surface->install(makeSurface());
    applyMinimumSize();
}

void ExplorerWindowController::applyMinimumSize()
{
    if (!m_window)
        return;
    const int surfaceWidth = m_surface->surface() ? m_surface->surface()->minimumSurfaceWidth() : 0;
    const int width = std::max(minimumWidth, surfaceWidth);
    m_window->setMinimumSize(width, minimumHeight);
    // A wider surface (a ribbon, longer titles) widens the window at once, in place.
    if (QWidget* group = m_window->tabGroup(); group && group->width() < width) {
        group->resize(width, group->height());
        group->update();
    }
}

}  // namespace qv::explorerapp
