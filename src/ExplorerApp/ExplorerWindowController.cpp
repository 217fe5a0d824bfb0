#include "ExplorerApp/ExplorerWindowController.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QSplitter>

#include <unistd.h>

#include "ExplorerApp/CommandActions.h"
#include "ExplorerApp/CommandBarView.h"
#include "ExplorerApp/CommandSurfaceHost.h"
#include "ExplorerApp/DrivesViewController.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/PreviewPaneController.h"
#include "ExplorerApp/PreviewView.h"
#include "ExplorerApp/StatusBarView.h"
#include "ExplorerApp/TreeViewController.h"
#include "ExplorerCore/DriveListing.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/RecentsStore.h"
#include "ExplorerCore/StandardFolderName.h"
#include "ExplorerCore/TreeModel.h"
#include "ExplorerCore/UndoStack.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::explorerapp {

using explorer::ExplorerSettings;

namespace {

QString startFolder(const QString& start, ExplorerWindowMode mode)
{
    // A picker cannot show This computer: it starts at the root instead.
    if (mode == ExplorerWindowMode::pickFolder && explorer::ComputerLocation::isComputer(start))
        return QStringLiteral("/");
    return start;
}

}  // namespace

ExplorerWindowController::ExplorerWindowController(Services services, const QString& start, ExplorerSettings settings,
                                                   bool wantsTab, ExplorerWindowMode mode)
    : m_services(std::move(services)), m_mode(mode), m_wantsTab(wantsTab && mode == ExplorerWindowMode::browse),
      m_settings(std::move(settings)),
      m_machineName(m_services.machineName ? *m_services.machineName : localMachineName()),
      m_trashURL(m_services.trashURL ? m_services.trashURL
                                     : std::optional<QString>(explorer::PlatformPaths::system().trashFiles())),
      m_home(m_services.home.value_or(explorer::PlatformPaths::system().home())),
      m_navigation(startFolder(start, mode), mode == ExplorerWindowMode::browse)
{
    if (!m_services.dialogs)
        m_services.dialogs = ExplorerDialogs::windowModal();
    if (!m_services.openFile)
        m_services.openFile = [this](const QString& path) {
            const ExternalApps::Opened opened = ExternalApps().openWithDefault(path);
            if (!opened)
                (void)showError(ExternalApps::failureMessage(opened.error(), path));
            return bool(opened);
        };

    // The models.
    const QString home = m_home;
    const std::optional<QString> desktop = explorer::StandardFolderName::currentDesktop();
    const std::optional<QString> trash = explorer::StandardFolderName::currentTrash();
    const std::optional<QString> movies = explorer::StandardFolderName::currentMovies();
    m_treeModel = std::make_unique<explorer::TreeModel>(
        m_services.fs, m_machineName, m_services.preferences, m_services.recents, m_settings,
        [desktop, trash, movies](const QString& path) {
            return explorer::StandardFolderName::override(path, desktop, trash, movies);
        },
        m_trashURL, home);
    m_undoStack = std::make_unique<explorer::UndoStack>(20, m_services.fs);
    m_runner = new OperationRunner(OperationRunner::Services{.fs = m_services.fs,
                                                             .undoStack = m_undoStack.get(),
                                                             .dialogs = m_services.dialogs,
                                                             .preferences = m_services.preferences},
                                   this);
    m_pasteboard = new PasteboardMirror(m_services.clipboardReader, this);

    // The tree, listing, drives page and preview.
    m_tree = new TreeViewController(m_treeModel.get(), m_services.fs);
    m_tree->setObjectName(QStringLiteral("explorerTree"));
    m_tree->setAllowsComputerLocation(mode == ExplorerWindowMode::browse);
    ListViewController::Services listServices;
    listServices.fs = m_services.fs;
    listServices.launchListing = m_services.launchListing;
    m_list = new ListViewController(std::move(listServices));
    m_list->setObjectName(QStringLiteral("explorerListing"));
    m_drives = new DrivesViewController(this);
    PreviewPaneController::Services previewServices;
    previewServices.fs = m_services.fs;
    m_preview = new PreviewPaneController(std::move(previewServices));
    m_preview->setObjectName(QStringLiteral("explorerPreview"));

    // The bars and the command surface the settings choose.
    m_statusBar = new StatusBarView();
    m_statusBar->setObjectName(QStringLiteral("explorerStatusBar"));
    m_actions = new CommandActions(this);
    m_surface = new CommandSurfaceHost(makeSurface());
    m_surface->setObjectName(QStringLiteral("explorerCommandSurface"));

    // The window.
    static const bool named = [] {
        WindowTabGroup::setNaming(frameName, {QStringLiteral("explorer"), QStringLiteral("explorer.tab.bar"),
                                              QStringLiteral("explorer.window.accessibility"),
                                              QStringLiteral("explorer.tab.moveToNewWindow"),
                                              QStringLiteral("explorer.tab.mergeAllWindows"),
                                              /*tabBarFromTwoTabs=*/true});
        return true;
    }();
    (void)named;
    m_window = new TabbedWindow(frameName);
    m_window->setObjectName(QStringLiteral("explorerWindow"));
    m_window->setAccessibleName(L::string(QStringLiteral("explorer.window.accessibility")));
    m_window->setTabbingMode(m_wantsTab ? TabbedWindow::TabbingMode::preferred : TabbedWindow::TabbingMode::disallowed);
    m_window->setDelegate(this);
    buildSplitView();
    buildContent();
    buildPathBar();
    buildToolbar();
    applyMinimumSize();
    configureFrame();
    m_actions->attach(m_window);

    wireTreeSelection();
    wireRunner();
    wireContextMenus();
    wireListEvents();
    wireBars();
    wireTreeModel();
    wireListRequests();
    answerListSources();
    wirePathBar();
    wireSearch();
    buildActions();
    wireState();
    wireTrashAndVolumes();

    applyPanes();
    loadStoredState();
    m_tree->applyFilter(m_settings.filter);
    m_tree->reloadRoots();
    refresh();
}

ExplorerWindowController::~ExplorerWindowController()
{
    if (ownsFrame())
        s_frameOwner = nullptr;
    stopWatching();
    if (m_window) {
        m_window->setDelegate(nullptr);
        if (!m_closing)
            m_window->closeWindow();
        // The window goes later; the tree's reads still under way use the tree model, which goes now.
        delete m_tree;
    }
}

QString ExplorerWindowController::localMachineName(const std::optional<QString>& prettyName, const QString& hostName)
{
    if (prettyName && !prettyName->trimmed().isEmpty())
        return prettyName->trimmed();
    QString host = hostName;
    if (host.endsWith(QStringLiteral(".local")))
        host.chop(6);
    if (!host.isEmpty())
        return host;
    return L::string(QStringLiteral("explorer.tree.thisComputer"));
}

QString ExplorerWindowController::localMachineName()
{
    // Asked once per process and briefly: hostnamed may need starting, and the window must not wait on it.
    static const QString name = [] {
        std::optional<QString> pretty;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
        const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 100);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            pretty = reply.arguments().front().value<QDBusVariant>().variant().toString().left(256);
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            host[0] = '\0';
        return localMachineName(pretty, QString::fromLocal8Bit(host));
    }();
    return name;
}

// MARK: window

void ExplorerWindowController::configureFrame()
{
    QWidget* group = m_window->tabGroup();
    if (group)
        group->resize(980, 620);
    if (const auto saved = TabbedWindow::savedFrame(frameName))
        m_window->setFrame(*saved);
    else
        m_window->center();
    // One live browse window keeps the saved frame; the others open cascaded from the one that keeps it.
    if (m_mode == ExplorerWindowMode::browse && !s_frameOwner) {
        s_frameOwner = m_window;
        m_window->setFrameAutosaveName(frameName);
        return;
    }
    if (s_frameOwner && s_frameOwner->tabGroup() && group)
        m_window->cascadeTopLeft(s_frameOwner->tabGroup()->geometry().topLeft());
}

bool ExplorerWindowController::ownsFrame() const
{
    return m_window && s_frameOwner == m_window;
}

void ExplorerWindowController::showWindow(bool activating)
{
    if (!m_window)
        return;
    if (activating) {
        m_window->makeKeyAndOrderFront();
    } else if (QWidget* group = m_window->tabGroup()) {
        // A window shown in the background must not take the focus from the program the user is in.
        group->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->orderFront();
        group->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void ExplorerWindowController::windowDidBecomeKey(TabbedWindow*)
{
    // Another program may have copied files since: Paste follows the clipboard's change count.
    m_pasteboard->refresh();
    updateCommandContext();
    Q_EMIT becameKey(this);
}

void ExplorerWindowController::windowWillClose(TabbedWindow*)
{
    if (m_closing)
        return;
    m_closing = true;
    if (ownsFrame()) {
        if (m_window->tabGroup() && m_window->tabGroup()->isVisible())
            TabbedWindow::saveFrame(frameName, m_window->frame());
        s_frameOwner = nullptr;
    }
    m_tree->stopWatchingFolders();
    flushColumns();
    stopWatching();
    m_undoStack->clear();
    m_preview->teardown();
    QPointer self(this);
    // After the close returned, as the application forgets the controller there.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                Q_EMIT self->closed(self);
        },
        Qt::QueuedConnection);
}

// MARK: settings

void ExplorerWindowController::apply(const ExplorerSettings& settings)
{
    const bool filterChanged = !(settings.filter == m_settings.filter);
    const ExplorerSettings previous = std::exchange(m_settings, settings);
    settingsDidChange(previous);
    m_treeModel->setSettings(settings);
    updateTrashContents();
    if (filterChanged) {
        m_tree->applyFilter(settings.filter);
        // The model lists a folder through the filter it had when it read it: the folders read before are read
        // again, so that a folder shows its hidden or system subfolders once they may show.
        m_tree->refreshFolders(m_treeModel->loadedFolderURLs(), {});
    }
    applyPanes();
    updateCommandContext();
    applyCommandSurface();
}

void ExplorerWindowController::commit(const ExplorerSettings& settings)
{
    const ExplorerSettings before = m_settings;
    apply(settings);
    // Only what changed here, over the record as stored now: another window's or program's change survives.
    writeChangedSettings(before, settings);
    Q_EMIT settingsCommitted(settings);
}

void ExplorerWindowController::setShortcutPolicy(ShortcutPolicy policy)
{
    m_list->setShortcutPolicy(policy);
    // The window's actions answer the policy's keys; the surface's menus show them.
    const CommandMenuKeys keys{policy};
    m_actions->setKeys(keys);
    m_surface->setKeys(keys);
}

std::optional<quint64> ExplorerWindowController::phoneFreeSpace(const QString& path) const
{
    return explorer::PhoneLocation::freeSpace(path, m_phonesWithSpace);
}

}  // namespace qv::explorerapp

#include "moc_ExplorerWindowController.cpp"
