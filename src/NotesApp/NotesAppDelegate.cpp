#include "NotesApp/NotesAppDelegate.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QFileDialog>

#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/TabController.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/FileDraftStorage.h"
#include "NotesCore/NotesLaunchRestore.h"
#include "NotesCore/NotesRecentFiles.h"
#include "NotesCore/TextDocument.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "QuorvelleCore/Satellites/SatelliteDockPresence.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/PreferenceWriter.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QuorvelleCoreUI/OutsideMainQueue.h"
#include "QuorvelleCoreUI/SuiteFileDialog.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"

namespace qv::notesapp {

namespace {

const QString kStandardDomain = QStringLiteral("app.quorvelle.notes");
const QString kTabBarKey = QStringLiteral("NSWindowTabbingShoudShowTabBarKey-notes.main");

}  // namespace

NotesAppDelegate::Environment NotesAppDelegate::defaultEnvironment()
{
    Environment environment;
    environment.preferences = RerurSettings::sharedPreferences();
    environment.standardDefaults = UserDefaults::open(kStandardDomain);
    environment.questions = NoteQuestions::windowModal();
    environment.requestPreferencesPane =
        [opener = SuitePreferencesOpener(preferencesTexts())](const QString& pane, QPointer<QWidget> window) {
            opener.open(pane, window);
        };
    return environment;
}

SuitePreferencesOpener::Texts NotesAppDelegate::preferencesTexts()
{
    return {QStringLiteral("notes.alert.rerurMissing.title"), QStringLiteral("notes.alert.rerurMissing.message"),
            QStringLiteral("notes.alert.rerurMoved.message"), QStringLiteral("notes.alert.ok")};
}

NotesAppDelegate::NotesAppDelegate(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_ownActions(makeOwnActions()),
      m_focusActions(makeFocusActions())
{
}

NotesAppDelegate::~NotesAppDelegate()
{
    m_observation = {};
    m_tabs.reset();
    m_menus.clear();
    m_menuOwner.reset();
}

// MARK: launch

void NotesAppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    if (m_environment.standardDefaults) {
        m_environment.standardDefaults->set(QByteArrayLiteral("true"), kTabBarKey);
        // Window frames outlive the process in the application's own defaults.
        WindowFrames::setStore(m_environment.standardDefaults);
    }
    platform::TerminationSignals::routeToTerminate([self = QPointer(this)] {
        if (self)
            self->terminate();
    });
    QCoreApplication::instance()->installEventFilter(this);
    std::optional<SatelliteWindowSession> session;
    if (m_environment.standardDefaults)
        session =
            SatelliteWindowSession::forLaunch(arguments, *m_environment.standardDefaults, m_environment.now(), true);
    launch(std::move(session), SatelliteWindowSession::isRequested(arguments));
}

QCoro::Task<> NotesAppDelegate::launch(std::optional<SatelliteWindowSession> session, bool rerurRequested)
{
    QPointer<NotesAppDelegate> self(this);
    co_await loadPreferences();
    if (!self)
        co_return;

    std::shared_ptr<notes::DraftStorage> storage = m_environment.draftStorage;
    if (!storage)
        storage = std::make_shared<notes::FileDraftStorage>(notes::FileDraftStorage::defaultDirectory());
    m_drafts =
        std::make_shared<notes::DraftStore>(storage, m_settings.orphanRetentionDays, m_settings.keepsOrphanDrafts);
    TabController::Services services;
    services.questions = m_environment.questions;
    services.clock = m_environment.now;
    m_tabs = std::make_unique<TabController>(m_drafts, m_settings, m_rerur, m_findOptions, std::move(services));

    connect(m_tabs.get(), &TabController::findOptionsChanged, this, [this](const notes::FindOptions& options) {
        if (options == m_findOptions)
            return;
        m_findOptions = options;
        m_writer->set(options, notes::FindOptions::key());
    });
    connect(m_tabs.get(), &TabController::settingsChanged, this, &NotesAppDelegate::persist);
    connect(m_tabs.get(), &TabController::fileAdopted, this, [this](const QString& path) {
        m_recentFiles.record(path);
        writeRecentFiles();
    });
    m_tabs->start();

    const auto decision = notes::NotesLaunchRestore::decide(session, rerurRequested, !m_queuedPaths.isEmpty(),
                                                            m_settings.startupBehavior);
    std::visit(overloaded{
                   [&](const notes::NotesLaunchRestore::RerurRelaunch& relaunch) {
                       if (!relaunch.session.windows.isEmpty())
                           m_tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, relaunch.session);
                   },
                   [&](const notes::NotesLaunchRestore::Ordinary& ordinary) {
                       m_tabs->restoreOrCreate(std::nullopt, ordinary.layout);
                   },
                   [&](const notes::NotesLaunchRestore::OpenQueuedFiles&) {
                       m_tabs->open(std::exchange(m_queuedPaths, {}), keyWindow());
                   },
               },
               decision);
    observePreferences();
    Q_EMIT launchFinished();
}

// MARK: records

QCoro::Task<> NotesAppDelegate::loadPreferences()
{
    QPointer<NotesAppDelegate> self(this);
    auto preferences = m_environment.preferences;
    const std::optional<QString> oldLanguage = m_rerur.language;
    const ShortcutPolicy oldPolicy = m_rerur.shortcutPolicy(SatelliteModuleID::notes);
    const bool wasLoaded = m_hasLoadedPreferences;
    if (!m_writer)
        m_writer = std::make_unique<PreferenceWriter>(preferences);

    const auto rerur = co_await preferences->value<RerurPreferences>(RerurPreferences::key);
    if (!self)
        co_return;
    m_rerur = rerur.value_or(RerurPreferences{}).validated();

    if (!wasLoaded) {
        const auto recents = co_await preferences->value<RecentFiles>(notes::NotesRecentFiles::key);
        if (!self)
            co_return;
        m_recentFiles = recents.value_or(RecentFiles{});
    }

    const auto settings = co_await preferences->value<notes::NotesSettings>(notes::NotesSettings::key());
    if (!self)
        co_return;
    m_settings = settings.value_or(notes::NotesSettings{}).validated();

    const auto findOptions = co_await preferences->value<notes::FindOptions>(notes::FindOptions::key());
    if (!self)
        co_return;
    m_findOptions = findOptions.value_or(notes::FindOptions{});

    L::setPreferredLanguage(m_rerur.language);
    L::applyLocale();
    if (!m_hasLoadedPreferences) {
        m_hasLoadedPreferences = true;
        buildMenu();
    } else if (m_rerur.shortcutPolicy(SatelliteModuleID::notes) != oldPolicy || m_rerur.language != oldLanguage) {
        buildMenu();
    }

    if (m_tabs) {
        m_tabs->apply(m_settings);
        m_tabs->apply(m_rerur);
        m_tabs->apply(m_findOptions);
    }
    applyDockPresence(wasLoaded);
    Q_EMIT preferencesLoaded();
}

void NotesAppDelegate::observePreferences()
{
    if (m_observing)
        return;
    m_observing = true;
    m_observation = m_environment.preferences->changes(this, [this](const QString& key) {
        if (key != RerurPreferences::key && key != notes::NotesSettings::key() && key != notes::FindOptions::key())
            return;
        m_reloads.request();
    });
}

void NotesAppDelegate::persist(const notes::NotesSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    m_writer->set(settings, notes::NotesSettings::key());
}

void NotesAppDelegate::writeRecentFiles()
{
    if (m_writer)
        m_writer->set(m_recentFiles, notes::NotesRecentFiles::key);
}

void NotesAppDelegate::applyDockPresence(bool isReload)
{
    const bool keeps = m_rerur.keepsInDock(SatelliteModuleID::notes);
    const bool changed = SatelliteDockPresence::apply(keeps, *QCoreApplication::instance());
    const bool hasWindows = m_tabs && !m_tabs->controllers().isEmpty();
    if (isReload && changed && SatelliteDockPresence::terminatesOnDockChange(keeps, hasWindows)) {
        OutsideMainQueue::perform([self = QPointer(this)] {
            if (self)
                self->terminate();
        });
    }
}

bool NotesAppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    return SatelliteDockPresence::terminatesAfterLastWindow(m_rerur.keepsInDock(SatelliteModuleID::notes));
}

// MARK: requests

void NotesAppDelegate::open(const QStringList& paths)
{
    if (!m_tabs) {
        m_queuedPaths += paths;
        return;
    }
    m_tabs->open(paths, keyWindow());
}

void NotesAppDelegate::takeHandedOver(const QStringList& paths)
{
    m_handedOver += paths;
    QMetaObject::invokeMethod(
        this,
        [this, paths] {
            for (const QString& path : paths)
                m_handedOver.removeOne(path);
            open(paths);
        },
        Qt::QueuedConnection);
}

void NotesAppDelegate::handleReopen()
{
    if (m_tabs && m_tabs->controllers().isEmpty())
        m_tabs->restoreOrCreate(std::nullopt, std::nullopt);
}

void NotesAppDelegate::newNotesTab()
{
    if (m_tabs)
        m_tabs->newBlank(NoteWindowController::Placement::tab(TabbedWindow::keyWindow()));
}

void NotesAppDelegate::newNotesWindow()
{
    if (m_tabs)
        m_tabs->newBlank(NoteWindowController::Placement::makeNewWindow());
}

void NotesAppDelegate::notesCloseTab()
{
    if (TabbedWindow* window = TabbedWindow::keyWindow())
        window->performClose();
}

void NotesAppDelegate::openDocument()
{
    if (!m_tabs)
        return;
    // Opened, not run: the window's thread goes on while the user looks for the files.
    TabbedWindow* window = keyWindow();
    auto* dialog = new ui::SuiteFileDialog(window ? window->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("notes.openPanel"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    ui::followSuiteLocale(*dialog,
                          [](QFileDialog& d) { d.setAccessibleName(L::string(QStringLiteral("notes.menu.open"))); });
    connect(dialog, &ui::SuiteFileDialog::filesChosen, this,
            [this, window = QPointer<TabbedWindow>(window)](const QStringList& paths) {
                if (m_tabs)
                    m_tabs->open(paths, window ? window.data() : keyWindow());
            });
    dialog->open();
}

void NotesAppDelegate::openRerurPreferences()
{
    if (m_environment.requestPreferencesPane)
        m_environment.requestPreferencesPane(SatelliteModuleID::notes, QPointer<QWidget>(keyWindow()));
}

// MARK: quitting

void NotesAppDelegate::terminate()
{
    if (!m_tabs) {
        Q_EMIT terminationStarted();
        keepUnopenedBeforeLaunch();
        Q_EMIT terminationReplied(true);
        QCoreApplication::exit(0);
        return;
    }
    if (m_tabs->isTerminating())
        return;
    Q_EMIT terminationStarted();
    if (m_environment.standardDefaults)
        m_tabs->windowSession().save(*m_environment.standardDefaults);
    m_tabs->setTerminating(true);
    runTermination();
}

QCoro::Task<> NotesAppDelegate::runTermination()
{
    QPointer<NotesAppDelegate> self(this);
    const qint64 errorsBefore = m_drafts->errorCount();
    m_tabs->prepareForTermination();
    // A second launch told that its files were taken ended: they are kept even when no tab shows them yet.
    m_tabs->keepUnopened(m_handedOver);
    m_tabs->stop();
    const bool writesSucceeded = co_await m_tabs->waitForPendingWrites();
    if (!self || !m_tabs)
        co_return;
    if (const auto bound = m_environment.terminationDraftWait; !m_drafts->drainWithin(bound))
        qCWarning(lcNotes).noquote()
            << QStringLiteral("gravação de rascunhos abandonada no encerramento após %1 ms").arg(bound.count());
    const bool proceeds = writesSucceeded && m_drafts->errorCount() == errorsBefore;
    m_tabs->setTerminating(false);
    if (!proceeds) {
        qCCritical(lcNotes).noquote() << QStringLiteral("encerramento recusado: uma gravação falhou");
        m_tabs->resumeAfterCancelledTermination();
    }
    co_await m_writer->flush();
    if (!self)
        co_return;
    Q_EMIT terminationReplied(proceeds);
    if (proceeds)
        QCoreApplication::exit(0);
}

void NotesAppDelegate::keepUnopenedBeforeLaunch()
{
    QStringList paths = m_queuedPaths + m_handedOver;
    paths.removeDuplicates();
    if (paths.isEmpty())
        return;
    std::shared_ptr<notes::DraftStorage> storage = m_environment.draftStorage;
    if (!storage)
        storage = std::make_shared<notes::FileDraftStorage>(notes::FileDraftStorage::defaultDirectory());
    const notes::NotesSettings defaults;
    notes::DraftStore drafts(storage, defaults.orphanRetentionDays, defaults.keepsOrphanDrafts);
    const QUuid windowID = QUuid::createUuid();
    qint64 order = 0;
    for (const QString& path : paths) {
        notes::TextDocument document;
        document.fileURL = path;
        document.isDirty = false;
        document.draftID = QUuid::createUuid();
        drafts.save(document, order++, m_environment.now(), std::nullopt, windowID);
    }
    if (!drafts.drainWithin(m_environment.terminationDraftWait))
        qCWarning(lcNotes).noquote() << QStringLiteral("arquivos recebidos no início não guardados a tempo");
}

// MARK: key window

TabbedWindow* NotesAppDelegate::keyWindow() const
{
    return TabbedWindow::keyWindow();
}

NoteWindowController* NotesAppDelegate::keyController() const
{
    TabbedWindow* window = TabbedWindow::keyWindow();
    if (!window || !m_tabs)
        return nullptr;
    for (NoteWindowController* controller : m_tabs->controllers()) {
        if (controller->window() == window)
            return controller;
    }
    return nullptr;
}

}  // namespace qv::notesapp

#include "moc_NotesAppDelegate.cpp"
