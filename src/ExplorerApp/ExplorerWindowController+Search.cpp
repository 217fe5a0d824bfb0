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
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/SearchQuery.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

void ExplorerWindowController::wirePathBar()
{
    // The bar never moves by itself: the window navigates, then tells it the folder through `refresh`.
    connect(m_pathBar, &PathBarView::navigateRequested, this, &ExplorerWindowController::goTo);
    connect(m_pathBar, &PathBarView::openFileRequested, this, &ExplorerWindowController::openItem);
    connect(m_pathBar, &PathBarView::editingEnded, this, &ExplorerWindowController::focusList);
    connect(m_pathBar, &PathBarView::pathRefused, this, [this](const QString& message) { (void)showError(message); });
    connect(m_list, &ListViewController::statusChanged, this,
            [this] { m_pathBar->updateSelectedFile(m_list->singleSelectedEntry()); });
    connect(m_list, &ListViewController::focusPathBarRequested, m_pathBar, &PathBarView::beginEditing);
}

void ExplorerWindowController::wireSearch()
{
    m_search =
        m_services.makeSearchSession ? m_services.makeSearchSession(this) : new SearchSession(m_services.fs, this);
    connect(m_searchField, &SearchFieldView::changed, this, &ExplorerWindowController::searchTextChanged);
    connect(m_searchField, &SearchFieldView::exitRequested, this, &ExplorerWindowController::exitSearch);
    connect(m_searchField, &SearchFieldView::focusListRequested, this, &ExplorerWindowController::focusList);
    connect(m_searchStatus, &SearchStatusView::cancelRequested, this, &ExplorerWindowController::cancelSearch);
    connect(m_searchStatus, &SearchStatusView::exitRequested, this, &ExplorerWindowController::exitSearch);
    connect(m_search, &SearchSession::began, this, &ExplorerWindowController::searchDidBegin);
    connect(m_search, &SearchSession::resultsDelivered, this, [this](const QList<explorer::SearchHit>& hits) {
        m_list->showSearchResults(hits);
        updateStatus();
    });
    connect(m_search, &SearchSession::progressed, this, &ExplorerWindowController::searchDidProgress);
    connect(m_search, &SearchSession::finished, this, &ExplorerWindowController::searchDidFinish);
}

void ExplorerWindowController::searchTextChanged(const QString& text, SearchScopeChoice scope)
{
    // This computer has no folder of its own to search: it searches everything.
    const QString folder = m_navigation.current();
    explorer::SearchQuery query;
    query.text = text;
    query.scope = scope == SearchScopeChoice::folder && !explorer::ComputerLocation::isComputer(folder)
                      ? explorer::SearchScope::folder(folder)
                      : explorer::SearchScope::wholeMac();
    query.options = m_settings.search;
    if (!text.trimmed().isEmpty()) {
        m_list->beginSearch();
        // No Cancel until the engine is known: an index search cannot be cancelled.
        m_searchStatus->show(SearchStatusText::searching(), true, false);
        m_search->request(query);
        updateCommandContext();
        return;
    }
    m_search->stop();
    if (!m_searchStatus->isHidden())
        m_searchStatus->hide();
    m_searchKind.reset();
    m_lastProgressFolder.reset();
    if (m_list->isSearching())
        m_list->endSearch();
    updateStatus();
}

void ExplorerWindowController::searchDidBegin(const explorer::SearchEngineKind& kind)
{
    m_searchKind = kind;
    m_lastProgressFolder.reset();
    m_searchStatus->show(SearchStatusText::engine(kind), true, !kind.isSpotlight());
}

void ExplorerWindowController::searchDidProgress(const explorer::SearchProgress& progress)
{
    if (!m_searchKind)
        return;
    std::optional<QString> folder;
    if (progress.currentPath) {
        const QString parent = explorer::FilePath::parent(explorer::FilePath::standardized(*progress.currentPath))
                                   .value_or(QStringLiteral("/"));
        folder = parent.mid(parent.lastIndexOf(u'/') + 1);
    }
    // The same folder without hits says nothing new; once hits come every report does.
    if (folder == m_lastProgressFolder && progress.found == 0)
        return;
    m_lastProgressFolder = folder;
    m_searchStatus->show(SearchStatusText::progress(*m_searchKind, progress), true, !m_searchKind->isSpotlight());
}

void ExplorerWindowController::markSearchEnded()
{
    if (!m_list->isSearching() || !m_list->isSearchRunning())
        return;
    m_list->setSearchRunning(false);
    if (m_list->entries().isEmpty())
        m_list->showMessage(QStringLiteral("explorer.search.empty"));
}

void ExplorerWindowController::searchDidFinish(const SearchOutcome& outcome)
{
    markSearchEnded();
    QString text;
    if (m_searchKind) {
        text = SearchStatusText::finished(*m_searchKind, outcome);
    } else if (outcome.kind == SearchOutcome::Kind::completed || outcome.kind == SearchOutcome::Kind::truncated) {
        // Without an engine there is no engine text to lead the count.
        text = L::count(outcome.kind == SearchOutcome::Kind::completed ? "explorer.search.results"
                                                                       : "explorer.search.truncated",
                        outcome.count);
    } else {
        text = SearchStatusText::finished(explorer::SearchEngineKind::spotlight(), outcome);
    }
    // The engine stays named until the search is left, so the hits stay attributed to it.
    m_searchStatus->show(text, false, false);
    updateCommandContext();
}

void ExplorerWindowController::cancelSearch()
{
    // The hits found so far stay; only the engine stops.
    m_search->stop();
    markSearchEnded();
    m_searchStatus->show(
        SearchStatusText::finished(explorer::SearchEngineKind::spotlight(), SearchOutcome::cancelled()), false, false);
    updateCommandContext();
}

void ExplorerWindowController::stopSearchSession()
{
    m_search->stop();
    {
        // Emptied in code: no change report, which would start or leave a search again.
        const QSignalBlocker blocker(m_searchField);
        m_searchField->field()->clear();
    }
    m_searchField->collapse();
    if (!m_searchStatus->isHidden())
        m_searchStatus->hide();
    m_searchKind.reset();
    m_lastProgressFolder.reset();
}

void ExplorerWindowController::exitSearch()
{
    if (m_isExitingSearch)
        return;
    m_isExitingSearch = true;
    stopSearchSession();
    if (m_list->isSearching())
        m_list->endSearch();
    // The folder's own sort order, whatever the results were sorted by.
    m_list->applySort(currentSort());
    updateStatus();
    focusList();
    m_isExitingSearch = false;
}

}  // namespace qv::explorerapp
