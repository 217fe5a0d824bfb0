#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

namespace {

constexpr int treeIndex = 0;
constexpr int previewIndex = 2;

/// The splitter that keeps the preview pane at most half the window wide, whatever the user drags.
class ExplorerSplitter final : public QSplitter {
public:
    explicit ExplorerSplitter(std::function<void()> bound) : QSplitter(Qt::Horizontal), m_bound(std::move(bound)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        m_bound();
    }

private:
    std::function<void()> m_bound;
};

}  // namespace

void ExplorerWindowController::buildSplitView()
{
    m_splitter = new ExplorerSplitter([this] { boundPreview(); });
    m_splitter->setObjectName(QStringLiteral("explorerSplitView"));
    m_splitter->setAccessibleName(L::string(QStringLiteral("explorer.window.panes")));
    m_splitter->setChildrenCollapsible(true);
    m_tree->setMinimumWidth(180);
    m_tree->setMaximumWidth(420);
    m_preview->setMinimumWidth(220);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(buildContentPane());
    m_splitter->addWidget(m_preview);
    m_splitter->setCollapsible(treeIndex, true);
    m_splitter->setCollapsible(1, false);
    m_splitter->setCollapsible(previewIndex, true);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 540, 0});
    if (m_services.loadSplit)
        if (const auto state = m_services.loadSplit())
            m_splitter->restoreState(*state);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        boundPreview();
        if (m_services.saveSplit)
            m_services.saveSplit(m_splitter->saveState());
        paneDidChangeOnScreen();
    });
}

QWidget* ExplorerWindowController::buildContentPane()
{
    auto* pane = new QWidget();
    pane->setObjectName(QStringLiteral("explorerContentPane"));
    pane->setMinimumWidth(200);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // What the window's search is doing, above its hits.
    m_searchStatus = new SearchStatusView(pane);
    layout->addWidget(m_searchStatus);
    layout->addWidget(m_list, 1);
    // The drives page stands in for the listing at This computer.
    QScrollArea* drives = m_drives->view();
    drives->setObjectName(QStringLiteral("explorerDrivesPage"));
    drives->hide();
    layout->addWidget(drives, 1);
    return pane;
}

void ExplorerWindowController::buildContent()
{
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("explorerWindowContent"));
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title-bar rows (command surface, path bar) are inserted above the split view by `buildPathBar`.
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_statusBar);
    if (m_mode == ExplorerWindowMode::pickFolder) {
        m_pickBar = new PickFolderBarView();
        m_pickBar->setObjectName(QStringLiteral("explorerPickFolderBar"));
        layout->addWidget(m_pickBar);
        connect(m_pickBar, &PickFolderBarView::selectPressed, this, [this] {
            explorer::ExplorerSettings settings = m_settings;
            settings.startFolder = pickedFolder();
            commit(settings.validated());
            if (m_window)
                m_window->performClose();
        });
        connect(m_pickBar, &PickFolderBarView::cancelPressed, this, [this] {
            if (m_window)
                m_window->performClose();
        });
    }
    m_window->setContentWidget(m_content);
}

void ExplorerWindowController::buildPathBar()
{
    auto* layout = static_cast<QVBoxLayout*>(m_content->layout());
    layout->insertWidget(0, m_surface);
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("explorerPathBarRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 2, 8, 2);
    rowLayout->setSpacing(8);
    m_pathBar = new PathBarView(m_services.fs, m_machineName, QString::fromLatin1(explorer::ComputerLocation::url),
                                m_home, m_trashURL, row);
    rowLayout->addWidget(m_pathBar, 1);
    m_searchField = new SearchFieldView(row);
    rowLayout->addWidget(m_searchField);
    layout->insertWidget(1, row);
    m_window->setInitialFirstResponder(m_list);
}

void ExplorerWindowController::applyPanes()
{
    m_isApplyingPanes = true;
    QList<int> sizes = m_splitter->sizes();
    const int total = std::max(1, m_splitter->width());
    if (m_settings.showsTree && sizes[treeIndex] == 0)
        sizes[treeIndex] = 220;
    else if (!m_settings.showsTree)
        sizes[treeIndex] = 0;
    if (m_settings.showsPreview && sizes[previewIndex] == 0)
        sizes[previewIndex] = std::min(280, std::max(220, total / 4));
    else if (!m_settings.showsPreview)
        sizes[previewIndex] = 0;
    m_splitter->setSizes(sizes);
    m_tree->setVisible(m_settings.showsTree);
    m_preview->setVisible(m_settings.showsPreview);
    m_statusBar->setCollapsed(!m_settings.showsStatusBar);
    m_statusBar->setVisible(m_settings.showsStatusBar);
    m_preview->setShowsDetails(m_settings.showsPreviewDetails);
    if (m_settings.showsPreview)
        showSelectionInPreview();
    else
        m_preview->teardown();
    boundPreview();
    m_isApplyingPanes = false;
}

void ExplorerWindowController::paneDidChangeOnScreen()
{
    if (m_isApplyingPanes)
        return;
    const QList<int> sizes = m_splitter->sizes();
    const bool treeShown = sizes[treeIndex] > 0;
    const bool previewShown = sizes[previewIndex] > 0;
    if (treeShown == m_settings.showsTree && previewShown == m_settings.showsPreview)
        return;
    explorer::ExplorerSettings settings = m_settings;
    settings.showsTree = treeShown;
    settings.showsPreview = previewShown;
    commit(settings);
}

void ExplorerWindowController::setPaneShownByUser(bool tree, bool shown)
{
    QList<int> sizes = m_splitter->sizes();
    const int index = tree ? treeIndex : previewIndex;
    if (shown) {
        (tree ? m_tree : static_cast<QWidget*>(m_preview))->setVisible(true);
        sizes[index] = tree ? 220 : 240;
    } else {
        sizes[index] = 0;
    }
    m_splitter->setSizes(sizes);
    // A drag of the handle ends in `splitterMoved`; a programmatic move does not, so it is reported here.
    if (m_services.saveSplit)
        m_services.saveSplit(m_splitter->saveState());
    paneDidChangeOnScreen();
}

bool ExplorerWindowController::isTreeShown() const
{
    return m_tree->isVisibleTo(m_content) && m_splitter->sizes()[treeIndex] > 0;
}

bool ExplorerWindowController::isPreviewShown() const
{
    return m_preview->isVisibleTo(m_content) && m_splitter->sizes()[previewIndex] > 0;
}

bool ExplorerWindowController::isStatusBarShown() const
{
    return m_statusBar->isVisibleTo(m_content);
}

int ExplorerWindowController::previewMaximumWidth() const
{
    const int width = m_window && m_window->tabGroup() ? m_window->tabGroup()->width() : m_splitter->width();
    return std::max(0, width / 2);
}

void ExplorerWindowController::boundPreview()
{
    const int bound = std::max(m_preview->minimumWidth(), previewMaximumWidth());
    if (m_preview->maximumWidth() != bound)
        m_preview->setMaximumWidth(bound);
}

}  // namespace qv::explorerapp
