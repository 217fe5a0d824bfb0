#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>

#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchSession.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/SearchQuery.h"

namespace qv::explorerapp {

void ExplorerWindowController::wirePathBar()
{
    // The bar never moves by itself: the window navigates, then tells it the folder through `refresh`.
    connect(m_pathBar, &PathBarView::navigateRequested, this, &ExplorerWindowController::goTo);
    connect(m_pathBar, &PathBarView::openFileRequested, this, &ExplorerWindowController::openItem);
    connect(m_pathBar, &PathBarView::editingEnded, this, &ExplorerWindowController::focusList);
    connect(m_list, &ListViewController::statusChanged, this,
            [this] { m_pathBar->updateSelectedFile(m_list->singleSelectedEntry()); });
    connect(m_list, &ListViewController::focusPathBarRequested, m_pathBar, &PathBarView::beginEditing);
}

void ExplorerWindowController::wireSearch()
{
    m_search = new SearchSession(m_services.fs, this);
    connect(m_searchField, &SearchFieldView::changed, this,
            [this](const QString& text, SearchScopeChoice) { searchChanged(text); });
    connect(m_searchField, &SearchFieldView::exitRequested, this, &ExplorerWindowController::exitSearch);
    connect(m_searchField, &SearchFieldView::focusListRequested, this, &ExplorerWindowController::focusList);
    connect(m_searchStatus, &SearchStatusView::cancelRequested, this, &ExplorerWindowController::cancelSearch);
    connect(m_searchStatus, &SearchStatusView::exitRequested, this, [this] {
        exitSearch();
        m_searchField->collapse();
    });
    connect(m_search, &SearchSession::began, this, [this](const explorer::SearchEngineKind& kind) {
        m_searchKind = kind;
        m_searchStatus->show(SearchStatusText::engine(kind), true, true);
    });
    connect(m_search, &SearchSession::resultsDelivered, this,
            [this](const QList<explorer::SearchHit>& hits) { m_list->showSearchResults(hits); });
    connect(m_search, &SearchSession::progressed, this, [this](const explorer::SearchProgress& progress) {
        if (m_searchKind)
            m_searchStatus->show(SearchStatusText::progress(*m_searchKind, progress), true, true);
    });
    connect(m_search, &SearchSession::finished, this, &ExplorerWindowController::searchFinished);
}

void ExplorerWindowController::searchChanged(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        exitSearch();
        return;
    }
    explorer::SearchQuery query;
    query.text = text;
    // This computer has no folder of its own to search: it searches everything.
    const QString folder = m_navigation.current();
    query.scope = m_searchField->scope() == SearchScopeChoice::folder && !explorer::ComputerLocation::isComputer(folder)
                      ? explorer::SearchScope::folder(folder)
                      : explorer::SearchScope::wholeMac();
    query.options = m_settings.search;
    if (explorer::ComputerLocation::isComputer(folder)) {
        // The hits need the listing, which the drives page stands in for here.
        m_drives->view()->setVisible(false);
        m_list->setVisible(true);
    }
    m_list->beginSearch();
    m_searchKind.reset();
    m_searchStatus->show(SearchStatusText::searching(), true, true);
    m_search->request(query);
    updateCommandContext();
}

void ExplorerWindowController::searchFinished(const SearchOutcome& outcome)
{
    m_list->setSearchRunning(false);
    const explorer::SearchEngineKind kind = m_searchKind.value_or(explorer::SearchEngineKind::spotlight());
    m_searchStatus->show(SearchStatusText::finished(kind, outcome), false, false);
    updateCommandContext();
}

void ExplorerWindowController::cancelSearch()
{
    if (!m_list->isSearching())
        return;
    // The hits found so far stay; only the engine stops.
    m_search->stop();
    searchFinished(SearchOutcome::cancelled());
}

void ExplorerWindowController::exitSearch()
{
    if (m_isExitingSearch)
        return;
    const bool searching =
        m_list->isSearching() || !m_searchStatus->isHidden() || !m_searchField->field()->text().isEmpty();
    if (!searching)
        return;
    m_isExitingSearch = true;
    m_search->stop();
    m_searchKind.reset();
    {
        const QSignalBlocker blocker(m_searchField);
        m_searchField->field()->clear();
    }
    m_searchStatus->hide();
    if (m_list->isSearching())
        m_list->endSearch();
    const bool computer = explorer::ComputerLocation::isComputer(m_navigation.current());
    m_drives->view()->setVisible(computer);
    m_list->setVisible(!computer);
    m_isExitingSearch = false;
    updateCommandContext();
}

}  // namespace qv::explorerapp
