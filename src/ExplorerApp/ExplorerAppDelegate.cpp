#include "ExplorerApp/ExplorerAppDelegate.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/CommonKindTexts.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/LaunchListing.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/RecentsStore.h"
#include "PaintCore/ImageEncoders.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Settings/KeyValueStore.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesProviding.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/InstanceHandOver.h"
#include "QuorvelleCoreUI/QuietLaunch.h"
#include "QuorvelleCoreUI/SuitePreferencesOpener.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/UnsavedWorkBeacon.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qv::explorerapp {

using explorer::ExplorerSettings;
using explorer::OpenTarget;
using explorer::PickFolderRequest;

ExplorerAppDelegate::Environment ExplorerAppDelegate::defaultEnvironment(const QStringList& documents)
{
    Environment environment;
    environment.preferences = RerurSettings::sharedPreferences();
    environment.standardDefaults = UserDefaults::open(bundleIdentifier);
    environment.unsavedWorkStore = KeyValueStore::rerur();
    environment.window.fs = std::make_shared<explorer::DiskFileSystem>();
    // The first folder asked for is read while the window is built: the listing takes the read instead of starting
    // its own once the window stands.
    if (!documents.isEmpty())
        LaunchListing::begin(environment.window.fs, documents.front());
    environment.window.launchListing = &LaunchListing::take;
    // The kind column's width needs them in the window's first frame.
    CommonKindTexts::prefetch(L::locale(), explorer::KindText::Labels());
    // The style's first icon (the toolbar's) is read as an image, which loads the image plugins: loaded on a worker
    // while the window is built, they are there when the window's thread asks.
    (void)QtConcurrent::run(QThreadPool::globalInstance(), [] {
        // Bytes no format claims, so that every plugin is asked and loaded.
        QBuffer nothing;
        nothing.setData(QByteArray(16, '\0'));
        if (nothing.open(QIODevice::ReadOnly))
            (void)QImageReader(&nothing).format();
    });
    environment.afterLaunch = [] {
        // A read begun for a launch that opened no such window is given up.
        (void)LaunchListing::take(QString());
        // Probing loads every image plugin and codec library: on the I/O pool, after the first frame's work, so
        // that the answer is there before anything asks (a question meanwhile waits for it).
        (void)runIo([](std::stop_token) { (void)paint::ImageEncoders::system(); });
    };
    environment.window.dialogs = ExplorerDialogs::windowModal();
    environment.window.clipboardReader = PasteboardMirror::sharedReader();
    environment.window.openPreferences =
        [opener = SuitePreferencesOpener({QStringLiteral("explorer.alert.rerurMissing.title"),
                                          QStringLiteral("explorer.alert.rerurMissing.message"),
                                          QStringLiteral("explorer.alert.rerurMoved.message"),
                                          QStringLiteral("explorer.dialog.ok")})](
            const QString& pane, QPointer<QWidget> window) { opener.open(pane, window); };
    environment.pickChannel = SignedChannel::rerur();
    environment.exit = [] {
        // Steps still pending were stopped or never begun (a copy is built under a temporary name, which its stop
        // removes): waiting for the I/O pool could hold the quit for the rest of a copy that did not stop in time.
        // The unsaved-work entry goes as at a normal end.
        if (PendingOperations::count() > 0) {
            UnsavedWorkBeacon::withdraw();
            std::fflush(nullptr);
            std::_Exit(0);
        }
        QCoreApplication::exit(0);
    };
    return environment;
}

ExplorerAppDelegate::ExplorerAppDelegate(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_writer(std::make_unique<PreferenceWriter>(m_environment.preferences))
{
    if (!m_environment.window.preferences)
        m_environment.window.preferences = m_environment.preferences;
    if (!m_environment.window.settingsWriter)
        m_environment.window.settingsWriter = m_writer.get();
    if (m_environment.standardDefaults && !m_environment.window.loadSplit) {
        std::weak_ptr<KeyValueStore> defaults = m_environment.standardDefaults;
        m_environment.window.loadSplit = [defaults]() -> std::optional<QByteArray> {
            const auto store = defaults.lock();
            return store ? store->data(ExplorerWindowController::splitKey) : std::nullopt;
        };
        m_environment.window.saveSplit = [defaults](const QByteArray& state) {
            if (const auto store = defaults.lock(); store && !store->set(state, ExplorerWindowController::splitKey))
                qCWarning(lcExplorer).noquote() << QStringLiteral("explorer.split não gravado");
        };
    }
    // The preferences opener reveals the agent in the explorer itself; the menu answers through the windows.
    setUpMainMenu();
}

ExplorerAppDelegate::~ExplorerAppDelegate()
{
    for (const QPointer<ExplorerWindowController>& controller : std::as_const(m_windows))
        delete controller.data();
    for (const QPointer<ExplorerWindowController>& controller : std::as_const(m_closedWindows))
        delete controller.data();
}

QList<ExplorerWindowController*> ExplorerAppDelegate::windowControllers() const
{
    QList<ExplorerWindowController*> controllers;
    for (const QPointer<ExplorerWindowController>& controller : m_windows)
        if (controller)
            controllers.append(controller);
    return controllers;
}

bool ExplorerAppDelegate::isBusy()
{
    return PendingOperations::count() > 0;
}

// MARK: launch

void ExplorerAppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    if (m_environment.unsavedWorkStore) {
        UnsavedWorkBeacon::start(m_environment.unsavedWorkStore, &ExplorerAppDelegate::isBusy);
        connect(&PendingOperations::instance(), &PendingOperations::changed, this,
                [] { UnsavedWorkBeacon::evaluateNow(); });
    }
    if (m_environment.standardDefaults)
        WindowFrames::setStore(m_environment.standardDefaults);
    listenForPickFolderRequests();
    takeLaunchPick(arguments);
    // Only the agent's relaunch takes the session; an ordinary start leaves it for that relaunch.
    std::optional<SatelliteWindowSession> session;
    if (m_environment.standardDefaults && SatelliteWindowSession::isRequested(arguments))
        session = SatelliteWindowSession::take(*m_environment.standardDefaults, m_environment.now());
    launch(std::move(session));
}

QCoro::Task<> ExplorerAppDelegate::launch(std::optional<SatelliteWindowSession> session)
{
    QPointer self(this);
    co_await loadPreferences();
    if (!self)
        co_return;
    m_recents = std::make_unique<explorer::RecentsStore>(m_environment.preferences, m_settings.recentsLimit);
    m_environment.window.recents = m_recents.get();
    m_isReady = true;
    const std::optional<PickFolderRequest::Target> pick = std::exchange(m_pendingPick, std::nullopt);
    const QStringList folders = std::exchange(m_pendingFolders, {});
    // The picker first, so that the folders asked for open in browse windows beside it.
    if (pick)
        openFolderPicker(*pick);
    if (!folders.isEmpty()) {
        // Folders asked for win over a restored session.
        for (const QString& folder : folders)
            present(folder);
    } else if (session) {
        restoreWindows(*session);
    } else if (!pick && !m_handedOnAtLaunch) {
        // A launch that only handed files to their applications opens no window of its own.
        showWindow();
    }
    for (const QString& failure : std::exchange(m_pendingFailures, {}))
        tellOpenFailure(failure);
    m_launching = false;
    observePreferences();
    Q_EMIT launchFinished();
    if (m_environment.afterLaunch)
        m_environment.afterLaunch();
    if (m_recents)
        (void)m_recents->prune(m_environment.window.fs);
}

// MARK: windows

ExplorerWindowController* ExplorerAppDelegate::makeController(const QString& folder, bool wantsTab,
                                                              ExplorerWindowMode mode)
{
    auto* controller = new ExplorerWindowController(m_environment.window, folder, m_settings, wantsTab, mode);
    controller->setFactory(this);
    controller->setShortcutPolicy(m_rerur.shortcutPolicy(SatelliteModuleID::explorer));
    m_windows.append(controller);
    connect(controller, &ExplorerWindowController::closed, this, [this](ExplorerWindowController* closed) {
        m_windows.removeAll(closed);
        m_closedWindows.removeAll(nullptr);
        m_closedWindows.append(closed);
        closed->deleteLater();
    });
    connect(controller, &ExplorerWindowController::settingsCommitted, this, &ExplorerAppDelegate::storeSettings);
    connect(controller, &ExplorerWindowController::fileOpened, this, &ExplorerAppDelegate::fileHandedOn);
    Q_EMIT windowOpened(controller);
    return controller;
}

ExplorerWindowController* ExplorerAppDelegate::openWindow(const QString& folder, TabbedWindow* tabbedWith,
                                                          bool activating, std::optional<QRect> frame)
{
    ExplorerWindowController* controller = makeController(folder, tabbedWith != nullptr, ExplorerWindowMode::browse);
    TabbedWindow* window = controller->window();
    if (frame)
        window->setFrame(*frame);
    if (tabbedWith)
        tabbedWith->addTabbedWindow(window, TabbedWindow::Ordering::above);
    // A launch by the agent in the background shows its windows without taking the focus.
    controller->showWindow(activating && (!m_launching || QuietLaunchFilter::launchActivates()));
    if (!tabbedWith)
        window->setTabbingMode(TabbedWindow::TabbingMode::preferred);
    controller->focusList();
    return controller;
}

ExplorerWindowController* ExplorerAppDelegate::frontController() const
{
    ExplorerWindowController* first = nullptr;
    for (ExplorerWindowController* controller : windowControllers()) {
        if (controller->mode() != ExplorerWindowMode::browse)
            continue;
        if (controller->window() && controller->window()->isKeyWindow())
            return controller;
        if (!first)
            first = controller;
    }
    return first;
}

QString ExplorerAppDelegate::startFolder() const
{
    if (m_settings.startFolder && !m_settings.startFolder->isEmpty())
        return *m_settings.startFolder;
    return m_environment.window.home.value_or(QDir::homePath());
}

void ExplorerAppDelegate::showWindow()
{
    const QList<ExplorerWindowController*> controllers = windowControllers();
    if (!controllers.isEmpty()) {
        controllers.front()->showWindow(true);
        return;
    }
    openWindow(startFolder(), nullptr, true, std::nullopt);
}

void ExplorerAppDelegate::present(const QString& folder)
{
    ExplorerWindowController* front = frontController();
    if (!front) {
        openWindow(folder, nullptr, true, std::nullopt);
        return;
    }
    switch (m_settings.openTarget) {
    case OpenTarget::sameWindow:
        front->showWindow(!m_launching || QuietLaunchFilter::launchActivates());
        front->open(folder, OpenTarget::sameWindow);
        break;
    case OpenTarget::newWindow:
        openWindow(folder, nullptr, true, std::nullopt);
        break;
    case OpenTarget::newTab:
        openWindow(folder, front->window(), true, std::nullopt);
        break;
    }
}

ExplorerWindowController* ExplorerAppDelegate::revealInNewWindow(const QString& path)
{
    ExplorerWindowController* controller = openWindow(QFileInfo(path).absolutePath(), nullptr, true, std::nullopt);
    controller->reveal(path);
    return controller;
}

void ExplorerAppDelegate::open(const QStringList& paths)
{
    for (const QString& path : paths) {
        // Looked at by its bytes: QFileInfo cannot reach an item whose name is not UTF-8.
        struct stat status {};
        const QByteArray bytes = FileNameCodec::encode(path);
        const int error = !path.startsWith(u'/') ? ENOENT : ::stat(bytes.constData(), &status) == 0 ? 0 : errno;
        if (error != 0) {
            // Nothing is handed on for a path that names nothing: there is no application to ask.
            const ExternalApps::OpenFailure failure = ExternalApps::failureOfError(error);
            qCWarning(lcExplorer).noquote() << QStringLiteral("nada em %1: ignorado").arg(path.toHtmlEscaped());
            tellOpenFailure(ExternalApps::failureMessage(failure, path, ExternalApps::Naming::path));
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            bool opened = false;
            if (m_environment.window.openFile) {
                opened = m_environment.window.openFile(path);
            } else {
                const ExternalApps::Opened started = ExternalApps().openWithDefault(path);
                if (!started)
                    tellOpenFailure(ExternalApps::failureMessage(started.error(), path, ExternalApps::Naming::path));
                opened = bool(started);
            }
            if (!opened)
                continue;
            m_handedOnAtLaunch = m_handedOnAtLaunch || m_launching;
            Q_EMIT fileHandedOn(path);
            continue;
        }
        const QString folder = QDir::cleanPath(path);
        if (m_isReady)
            present(folder);
        else
            m_pendingFolders.append(folder);
    }
}

void ExplorerAppDelegate::tellOpenFailure(const QString& message)
{
    if (!m_isReady) {
        m_pendingFailures.append(message);
        return;
    }
    ExplorerWindowController* front = frontController();
    const QPointer<QWidget> window = front ? QPointer<QWidget>(front->window()) : QPointer<QWidget>();
    if (!m_environment.window.dialogs)
        m_environment.window.dialogs = ExplorerDialogs::windowModal();
    (void)m_environment.window.dialogs->showError(window, message);
}

void ExplorerAppDelegate::handleReopen()
{
    if (!m_isReady)
        return;
    for (ExplorerWindowController* controller : windowControllers())
        if (controller->window() && controller->window()->isOnScreen())
            return controller->showWindow(true);
    showWindow();
}

bool ExplorerAppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    return SatelliteDockPresence::terminatesAfterLastWindow(m_rerur.keepsInDock(SatelliteModuleID::explorer));
}

void ExplorerAppDelegate::storeSettings(const ExplorerSettings& settings)
{
    // The window that committed has written what it changed.
    m_settings = settings;
    for (ExplorerWindowController* controller : windowControllers())
        if (controller->settings() != settings)
            controller->apply(settings);
}

// MARK: session and quit

void ExplorerAppDelegate::terminate()
{
    if (m_terminating)
        return;
    m_terminating = true;
    Q_EMIT terminating();
    if (m_environment.standardDefaults) {
        currentSession().save(*m_environment.standardDefaults);
        for (TabbedWindow* window : TabbedWindow::orderedWindows()) {
            const auto controllers = windowControllers();
            const auto found = std::find_if(controllers.begin(), controllers.end(),
                                            [window](auto* controller) { return controller->window() == window; });
            if (found == controllers.end() || (*found)->mode() != ExplorerWindowMode::browse)
                continue;
            if (window->tabGroup() && window->tabGroup()->isVisible())
                TabbedWindow::saveFrame(ExplorerWindowController::frameName, window->frame());
            break;
        }
    }
    // Quitting is never delayed by running operations beyond their stop (a copy removes its unfinished item); the
    // preference writes still waiting (a column change in its quiet time, a settings change) are stored first. Both
    // within a bound.
    QList<QFuture<void>> writes{PendingOperations::stopRunning()};
    for (ExplorerWindowController* controller : windowControllers())
        writes.append(controller->flushPendingWrites());
    writes.append(m_writer->flush());
    finishTerminating(std::move(writes));
}

void ExplorerAppDelegate::finishTerminating(QList<QFuture<void>> writes)
{
    auto done = std::make_shared<bool>(false);
    auto finish = [self = QPointer(this), done] {
        if (std::exchange(*done, true) || !self)
            return;
        if (self->m_environment.exit)
            self->m_environment.exit();
    };
    if (std::all_of(writes.begin(), writes.end(), [](const QFuture<void>& write) { return write.isFinished(); }))
        return finish();
    // A store that never answers must not keep the process alive.
    auto* watcher = new QFutureWatcher<QList<QFuture<void>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, finish);
    watcher->setFuture(QtFuture::whenAll(writes.begin(), writes.end()));
    QTimer::singleShot(quitWriteBound, this, finish);
}

}  // namespace qv::explorerapp

#include "moc_ExplorerAppDelegate.cpp"
