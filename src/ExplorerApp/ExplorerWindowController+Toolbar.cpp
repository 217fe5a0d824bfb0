#include <QVBoxLayout>

#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ExplorerWindowToolbar.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerCore/RecentsStore.h"

namespace qv::explorerapp {

void ExplorerWindowController::buildToolbar()
{
    m_toolbar = new ExplorerWindowToolbar();
    // Above every other row of the tab, as a title bar's toolbar.
    static_cast<QVBoxLayout*>(m_content->layout())->insertWidget(0, m_toolbar);
    ExplorerWindowToolbar::Sources sources;
    const QPointer self(this);
    sources.canGoBack = [self] { return self && self->m_navigation.canGoBack(); };
    sources.canGoForward = [self] { return self && self->m_navigation.canGoForward(); };
    sources.canGoUp = [self] { return self && self->m_navigation.canGoUp(); };
    sources.hasRecents = [self] {
        return self && self->m_services.recents && !self->m_services.recents->folders().isEmpty();
    };
    sources.recentFolders = [self] {
        QList<RecentsToolbarItem::Entry> entries;
        if (!self || !self->m_services.recents)
            return entries;
        for (const QString& folder : self->m_services.recents->folders())
            entries.append({PathBarView::localizedTitle(folder, self->m_trashURL), folder});
        return entries;
    };
    m_toolbar->setSources(std::move(sources));
    connect(m_toolbar, &ExplorerWindowToolbar::commandChosen, this,
            [this](explorer::CommandID command) { (void)perform(command); });
    connect(m_toolbar, &ExplorerWindowToolbar::openFolder, this, [this](const QString& folder) { goTo(folder); });
    connect(this, &ExplorerWindowController::refreshed, m_toolbar, &ExplorerWindowToolbar::validate);
    connect(this, &ExplorerWindowController::commandContextChanged, m_toolbar, &ExplorerWindowToolbar::validate);
}

}  // namespace qv::explorerapp
