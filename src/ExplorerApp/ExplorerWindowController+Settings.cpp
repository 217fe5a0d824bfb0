#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/CommandSurfaceView.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerWindowController.h"
#include "ExplorerApp/ExplorerWindowToolbar.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PickFolderBarView.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/SearchFieldView.h"
#include "ExplorerApp/SearchStatusView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FolderTemplateAttributes.h"
#include "ExplorerCore/FolderTemplateStore.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/TreeModel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::explorerapp {

using explorer::ComputerLocation;

namespace {

/// Tells the window each time any menu of the program is about to open.
class MenuShowFilter final : public QObject {
public:
    MenuShowFilter(std::function<void()> shown, QObject* parent) : QObject(parent), m_shown(std::move(shown)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched))
            m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

}  // namespace

void ExplorerWindowController::wireState()
{
    m_templates = m_services.templates
                      ? m_services.templates
                      : std::make_shared<explorer::FolderTemplateStore>(
                          std::make_shared<explorer::XattrFolderTemplateAttributes>(), m_services.preferences);
    if (m_services.settingsWriter) {
        m_writer = m_services.settingsWriter;
    } else if (m_services.preferences) {
        m_ownWriter = std::make_unique<PreferenceWriter>(m_services.preferences);
        m_writer = m_ownWriter.get();
    }
    if (!m_services.schedule)
        m_services.schedule = [](std::chrono::nanoseconds delay, QObject* context, std::function<void()> fire) {
            QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(delay), Qt::PreciseTimer, context,
                               std::move(fire));
        };
    wireWatching();
    connect(m_list, &ListViewController::sortChanged, this, &ExplorerWindowController::sortDidChange);
    connect(m_list, &ListViewController::columnLayoutChanged, this, &ExplorerWindowController::saveColumns);
    if (m_services.preferences)
        // Another window or program stored its column widths: they are everybody's.
        m_columnsObservation = m_services.preferences->changes(this, [this](const QString& key) {
            if (key == columnsKey)
                reloadStoredColumns();
        });
    observeMenus();
}

// MARK: settings

void ExplorerWindowController::settingsDidChange(const explorer::ExplorerSettings& previous)
{
    if (previous.showsVolumeTrashItems != m_settings.showsVolumeTrashItems) {
        // Only the trash itself lists the volume trashes: elsewhere the watches and the trash state follow.
        if (m_trashURL
            && explorer::FilePath::normalize(m_navigation.current()) == explorer::FilePath::normalize(*m_trashURL))
            m_list->reload();
        updateVolumeTrashWatch();
    }
    applyPresentation();
}

void ExplorerWindowController::applyLanguage()
{
    m_list->applyLanguage();
    m_preview->applyLanguage();
    m_pathBar->applyMachineName(m_machineName);
    // The summary is written in the bar's own locale, which otherwise changes only with the next count.
    m_statusBar->setLocale(textLocale());
    m_statusBar->applyLanguage();
    m_searchField->applyLanguage();
    m_searchStatus->applyLanguage();
    m_drives->header()->setText(L::string(QStringLiteral("explorer.drives.header")));
    m_drives->show(m_drives->items(), ListViewController::listLocale());
    m_actions->applyLanguage();
    m_toolbar->applyLanguage();
    m_splitter->setAccessibleName(L::string(QStringLiteral("explorer.window.panes")));
    m_tree->applyLanguage();
    m_surface->setAccessibleName(L::string(QStringLiteral("explorer.commandSurface.accessibility")));
    if (CommandSurfaceView* surface = m_surface->surface())
        surface->applyLanguage();
    if (m_pickBar) {
        m_pickBar->applyLanguage();
        m_pickBar->showChosen(pickedFolder());
    }
    m_window->setAccessibleName(L::string(QStringLiteral("explorer.window.accessibility")));
    m_tree->reloadRoots(false);
    updateTitle();
    applyMinimumSize();
}

// MARK: trash and recents

bool ExplorerWindowController::isInTrash(const QString& path, const std::optional<QString>& userTrash)
{
    // Only a real trash counts: a folder of the user's that happens to be called ".Trash" is none.
    return explorer::TrashAccess::root(path, userTrash).has_value();
}

void ExplorerWindowController::recordRecentFolder(const QString& folder)
{
    if (!m_services.recents || m_mode != ExplorerWindowMode::browse || ComputerLocation::isComputer(folder)
        || isInTrash(folder))
        return;
    m_services.recents->recordFolder(folder);
}

void ExplorerWindowController::recordRecentFile(const QString& path)
{
    if (!m_services.recents || isInTrash(path))
        return;
    m_services.recents->recordFile(path);
}

void ExplorerWindowController::pruneRecents()
{
    if (m_services.recents)
        (void)m_services.recents->prune(m_services.fs);
}

// MARK: menus

void ExplorerWindowController::observeMenus()
{
    qApp->installEventFilter(new MenuShowFilter([this] { menuAboutToShow(); }, this));
}

void ExplorerWindowController::menuAboutToShow()
{
    if (!m_window || TabbedWindow::keyWindow() != m_window)
        return;
    // Another program's copy: the clipboard is read again and Paste follows its answer. A read that gave up
    // earlier is tried again too (the mirror skips a read of a count it already saw).
    m_pasteboard->refresh();
    if (m_pasteboard->changeCount() == m_pasteboardChangeCount)
        return;
    m_pasteboardChangeCount = m_pasteboard->changeCount();
    m_pasteboard->refresh();
    updateCommandContext();
}

// MARK: stored state

void ExplorerWindowController::loadStoredState()
{
    applyPresentation();
    (void)runStoredState(++m_setupSerial);
}

QCoro::Task<> ExplorerWindowController::runStoredState(quint64 serial)
{
    QPointer self(this);
    const std::shared_ptr<PreferencesProviding> preferences = m_services.preferences;
    if (preferences) {
        const std::optional<explorer::ColumnLayout> stored =
            co_await preferences->value<explorer::ColumnLayout>(columnsKey);
        if (!self || serial != self->m_setupSerial || self->m_closing)
            co_return;
        // A change the user made meanwhile is newer than the stored one.
        if (stored && !self->m_pendingColumnLayout) {
            self->m_storedColumnLayout = *stored;
            self->applyColumns();
        }
    }
    const std::shared_ptr<explorer::FolderTemplateStore> templates = self->m_templates;
    co_await templates->loaded();
    if (!self || serial != self->m_setupSerial || self->m_closing)
        co_return;
    self->refreshFolderTemplate();
    co_await self->m_treeModel->favoritesSettled();
    if (!self || serial != self->m_setupSerial || self->m_closing)
        co_return;
    self->m_tree->reloadFavorites();
    Q_EMIT self->storedStateLoaded();
}

}  // namespace qv::explorerapp
