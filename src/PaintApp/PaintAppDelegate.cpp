#include "PaintApp/PaintAppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFuture>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include "PaintApp/OpeningReadAhead.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintPasteboard.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/QuitAppleEvent.h"
#include "PaintCore/Canvas.h"
#include "PaintCore/CustomPalette.h"
#include "PaintCore/ImageEncoders.h"
#include "PaintCore/PaintRecentFiles.h"
#include "PaintText/QtTextRenderer.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Documents/RecentFiles.h"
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
#include "QuorvelleCoreUI/OutsideMainQueue.h"
#include "QuorvelleCoreUI/UnsavedWorkBeacon.h"
#include "QuorvelleCoreUI/WindowFrames.h"

namespace qv::paintapp {

using paint::PaintSettings;

PaintAppDelegate::Environment PaintAppDelegate::defaultEnvironment()
{
    Environment environment;
    environment.preferences = RerurSettings::sharedPreferences();
    environment.standardDefaults = UserDefaults::open(bundleIdentifier);
    environment.pasteboard = std::make_shared<PaintPasteboard>();
    environment.questions = PaintWindowQuestions::windowModal();
    environment.unsavedWorkStore = KeyValueStore::rerur();
    environment.requestPreferencesPane =
        [opener = SuitePreferencesOpener(preferencesTexts())](const QString& pane, QPointer<QWidget> window) {
            opener.open(pane, window);
        };
    // Asking loads image plugins and the HEIF codec library; whoever needs the answer before asks it itself.
    environment.afterLaunch = [] { (void)runIo([](std::stop_token) { (void)paint::ImageEncoders::system(); }); };
    return environment;
}

void PaintAppDelegate::launchesWith(const QStringList& paths)
{
    // Qt's first image read of any kind asks every image plug-in in turn, loading them all, and the window's menu
    // bar reads its own icon as it is made: loaded on the I/O pool while the window's thread waits for the
    // preferences. Only by the launch that keeps running, not by one that hands its files over and ends.
    (void)runIo([](std::stop_token) { (void)QImageReader::supportedImageFormats(); });
    // Named as the delegate's open will name it, through its URL.
    if (!paths.isEmpty())
        OpeningReadAhead::startLaunched(QUrl::fromLocalFile(paths.front()).toLocalFile());
}

SuitePreferencesOpener::Texts PaintAppDelegate::preferencesTexts()
{
    return {QStringLiteral("paint.alert.rerurMissing.title"), QStringLiteral("paint.alert.rerurMissing.message"),
            QStringLiteral("paint.alert.rerurMoved.message"), QStringLiteral("paint.dialog.ok")};
}

PaintAppDelegate::PaintAppDelegate(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_textRenderer(std::make_unique<painttext::QtTextRenderer>()),
      m_writer(std::make_unique<PreferenceWriter>(m_environment.preferences))
{
    connect(this, &PaintAppDelegate::preferencesRequested, this, &PaintAppDelegate::openRerurPreferences);
}

PaintAppDelegate::~PaintAppDelegate()
{
    m_observation = {};
    // The documents draw text with the renderer: the window goes first.
    m_controller.reset();
}

// MARK: launch

void PaintAppDelegate::applicationDidFinishLaunching(const QStringList& arguments)
{
    // The paint program reports no busy operations: only the edited mark counts as unsaved work.
    if (m_environment.unsavedWorkStore)
        UnsavedWorkBeacon::start(m_environment.unsavedWorkStore);
    if (m_environment.standardDefaults)
        WindowFrames::setStore(m_environment.standardDefaults);
    // Quit() and the termination signals take one path, so that the window decides while it shows progress.
    QuitAppleEvent::setHandler(
        QuitAppleEvent::production([self = QPointer(this)] { return self ? self->controller() : nullptr; },
                                   [self = QPointer(this)] {
                                       if (self)
                                           self->terminate();
                                   }));
    platform::TerminationSignals::routeToTerminate([] { QuitAppleEvent::handle(QuitReply{}); });
    std::optional<SatelliteWindowSession> session;
    if (m_environment.standardDefaults)
        session =
            SatelliteWindowSession::forLaunch(arguments, *m_environment.standardDefaults, m_environment.now(), false);
    launch(std::move(session));
}

QCoro::Task<> PaintAppDelegate::launch(std::optional<SatelliteWindowSession> session)
{
    QPointer self(this);
    co_await loadPreferences();
    if (!self)
        co_return;
    if (!session || !m_queuedUrls.isEmpty()) {
        std::shared_ptr<OpeningReadAhead> ahead = std::exchange(m_readAhead, nullptr);
        // The window is made while the first file is read, and shown with its picture: no empty canvas is drawn
        // and replaced. A read that takes longer shows the window opening the file, as any open does.
        co_await makeWindowController(true, !ahead);
        if (!self)
            co_return;
        qsizetype opening = 0;
        if (ahead && m_controller) {
            const bool arrived = co_await launchPictureArrives(ahead);
            if (!self)
                co_return;
            if (m_controller && arrived && ahead->hasPicture() && !m_queuedUrls.isEmpty()) {
                std::shared_ptr<OpenedFile> opened = ahead->take();
                Q_EMIT openingFile(m_queuedUrls.front());
                m_controller->adoptOpened(m_queuedUrls.front(), *opened);
                opening = 1;
            }
            if (m_controller && opening == 0)
                m_controller->adopt(blankDocument());
            if (m_controller)
                showWindow(true);
        }
        if (m_controller && opening == 0)
            m_controller->takeReadAhead(std::move(ahead));
        m_isReady = true;
        const QList<QUrl> queued = m_queuedUrls.mid(opening);
        for (const QUrl& url : queued) {
            if (!self || !m_controller)
                break;
            if (m_controller->isBusy())
                continue;
            Q_EMIT openingFile(url);
            co_await m_controller->open(url);
        }
        if (!self)
            co_return;
        if (m_controller)
            m_controller->takeReadAhead(nullptr);
        m_queuedUrls.clear();
    } else {
        m_isReady = true;
        co_await restoreWindow(*session);
        if (!self)
            co_return;
    }
    observePreferences();
    if (m_environment.afterLaunch)
        m_environment.afterLaunch();
    Q_EMIT launchFinished();
}

QCoro::Task<> PaintAppDelegate::restoreWindow(SatelliteWindowSession session)
{
    if (session.windows.isEmpty())
        co_return;
    QPointer self(this);
    const SatelliteWindowSession::Window first = session.windows.front();
    PaintWindowController* controller = co_await makeWindowController(false);
    if (!self || !controller)
        co_return;
    if (first.frame)
        controller->window()->setGeometry(first.frame->toRect());
    if (first.url) {
        Q_EMIT openingFile(*first.url);
        co_await controller->open(*first.url);
    }
}

QCoro::Task<bool> PaintAppDelegate::launchPictureArrives(std::shared_ptr<OpeningReadAhead> ahead)
{
    struct Wait {
        QPromise<void> over;
        bool arrived = false;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    wait->over.start();
    auto end = [wait](bool arrived) {
        if (std::exchange(wait->done, true))
            return;
        wait->arrived = arrived;
        wait->over.finish();
    };
    QFuture<void> over = wait->over.future();
    ahead->finished().then(this, [end] { end(true); });
    QTimer::singleShot(m_environment.launchPictureWait, this, [end] { end(false); });
    co_await over;
    co_return wait->arrived;
}

QCoro::Task<PaintWindowController*> PaintAppDelegate::makeWindowController(bool activating, bool showing)
{
    if (m_controller)
        co_return m_controller.get();
    QPointer self(this);
    // A window made to show a picture starts from the smallest canvas; it gets the blank one only if it shows
    // without the picture.
    auto document = showing ? blankDocument()
                            : std::make_unique<PaintDocument>(paint::Canvas(1, 1, paint::RGBA::white),
                                                              m_settings.undoLevels, *m_textRenderer);
    m_controller = std::make_unique<PaintWindowController>(std::move(document), m_settings, m_environment.pasteboard,
                                                           m_environment.questions, m_environment.readDocument);
    PaintWindowController* controller = m_controller.get();
    pushShortcutPolicy();
    connect(controller, &PaintWindowController::viewSettingsChanged, this, &PaintAppDelegate::persistViewSettings);
    connect(controller, &PaintWindowController::closed, this, [this, controller] {
        if (m_controller.get() == controller) {
            m_controller.release()->deleteLater();
            validateMenus();
        }
    });
    connect(controller, &PaintWindowController::terminationRequested, this, &PaintAppDelegate::terminate);
    // The beacon looks at the windows' edited marks whenever the loop idles; a change wakes it.
    connect(controller, &PaintWindowController::editedChanged, this, [] { UnsavedWorkBeacon::evaluateNow(); });
    // Enabling follows every state push, so that the keys obey it as the menus do.
    connect(controller, &PaintWindowController::stateRefreshed, this, &PaintAppDelegate::validateMenus);
    // The main menu's recent pictures are the window's, as the ribbon's File menu lists them.
    connect(this, &PaintAppDelegate::recentsMenuAboutToShow, controller,
            &PaintWindowController::populateRecentFilesMenu);
    attachMenus();
    validateMenus();

    if (showing)
        showWindow(activating);

    QPointer guard(controller);
    const auto recents = co_await m_environment.preferences->value<RecentFiles>(paint::PaintRecentFiles::key);
    if (!self || !guard)
        co_return guard.data();
    guard->setRecentFiles(recents.value_or(RecentFiles{}));
    connect(guard.data(), &PaintWindowController::recentFilesChanged, this,
            [this](const RecentFiles& files) { m_writer->set(files, paint::PaintRecentFiles::key); });

    if (m_settings.persistsCustomColors) {
        const auto palette =
            co_await m_environment.preferences->value<paint::CustomPalette>(paint::CustomPalette::key());
        if (!self || !guard)
            co_return guard.data();
        guard->setCustomPalette(palette.value_or(paint::CustomPalette{}));
    }
    // Installed after loading, so that loading writes nothing back.
    connect(guard.data(), &PaintWindowController::customPaletteChanged, this,
            [this](const paint::CustomPalette& palette) {
                m_writer->set(palette.forStorage(m_settings.persistsCustomColors), paint::CustomPalette::key());
            });
    co_return guard.data();
}

std::unique_ptr<PaintDocument> PaintAppDelegate::blankDocument() const
{
    return std::make_unique<PaintDocument>(paint::Canvas(m_settings.newWidth, m_settings.newHeight, paint::RGBA::white),
                                           m_settings.undoLevels, *m_textRenderer);
}

void PaintAppDelegate::showWindow(bool activating)
{
    PaintDocumentWindow* window = m_controller->window();
    if (activating) {
        window->show();
        window->raise();
        window->activateWindow();
    } else {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

// MARK: records

QCoro::Task<> PaintAppDelegate::loadPreferences()
{
    QPointer self(this);
    auto preferences = m_environment.preferences;
    const bool wasLoaded = m_hasLoadedPreferences;
    const std::optional<QString> oldLanguage = m_rerur.language;
    const ShortcutPolicy oldPolicy = m_rerur.shortcutPolicy(SatelliteModuleID::paint);

    // Both asked at once: the second read need not wait for the first answer to reach this thread. The raw bytes
    // tell an absent record from one that does not decode.
    QFuture<std::optional<RerurPreferences>> rerurRead = preferences->value<RerurPreferences>(RerurPreferences::key);
    QFuture<std::optional<QByteArray>> settingsRead = preferences->data(PaintSettings::key());
    const auto rerur = co_await rerurRead;
    if (!self)
        co_return;
    m_rerur = rerur.value_or(RerurPreferences{}).validated();

    const auto bytes = co_await settingsRead;
    if (!self)
        co_return;
    std::optional<PaintSettings> decoded =
        bytes ? RecordCoding::decode<PaintSettings>(*bytes) : std::optional<PaintSettings>(PaintSettings{});
    const bool unreadable = !decoded;
    PaintSettings loaded = decoded.value_or(PaintSettings{}).validated();
    if (unreadable && m_heldViewFields) {
        // Still unreadable: the window keeps the view it was given.
        loaded = loaded.replacingViewFields(m_settings);
    } else if (!unreadable && m_heldViewFields) {
        m_loggedUnreadableSettings = false;
        const auto [window, previous] = *std::exchange(m_heldViewFields, std::nullopt);
        writeViewSettings(window, previous);
    }

    const bool oldPersists = m_settings.persistsCustomColors;
    if (m_writer->pendingCount(PaintSettings::key()) == 0)
        m_settings = loaded;
    else
        // A write of this window's view is still on its way: the record it replaces must not overturn it.
        m_settings = loaded.replacingViewFields(m_settings);

    if (m_controller && m_controller->settings() != m_settings)
        m_controller->setSettings(m_settings);
    if (wasLoaded && m_controller && oldPersists != m_settings.persistsCustomColors)
        m_writer->set(m_controller->customPalette().forStorage(m_settings.persistsCustomColors),
                      paint::CustomPalette::key());

    L::setPreferredLanguage(m_rerur.language);
    L::applyLocale();
    const bool languageChanged = m_rerur.language != oldLanguage;
    const bool policyChanged = m_rerur.shortcutPolicy(SatelliteModuleID::paint) != oldPolicy;
    m_hasLoadedPreferences = true;
    if (!wasLoaded) {
        buildMenu();
        if (m_controller)
            pushShortcutPolicy();
    } else {
        if (languageChanged || policyChanged)
            buildMenu();
        if (policyChanged && m_controller)
            pushShortcutPolicy();
        if (languageChanged && m_controller)
            relabelWindow();
    }
    applyDockPresence(wasLoaded);
    Q_EMIT preferencesLoaded();
}

void PaintAppDelegate::observePreferences()
{
    if (m_observing)
        return;
    m_observing = true;
    m_observation = m_environment.preferences->changes(this, [this](const QString& key) {
        if (key != RerurPreferences::key && key != PaintSettings::key())
            return;
        m_reloads.request();
    });
}

void PaintAppDelegate::persistViewSettings(const PaintSettings& window)
{
    const PaintSettings merged = m_settings.mergingViewFields(window, m_settings);
    if (merged == m_settings)
        return;
    const PaintSettings previous = std::exchange(m_settings, merged);
    writeViewSettings(window, previous);
}

void PaintAppDelegate::writeViewSettings(PaintSettings window, PaintSettings previous)
{
    const QString key = PaintSettings::key();
    m_writer->write(
        key,
        [self = QPointer(this), preferences = m_environment.preferences, key, window,
         previous](PreferencesProviding&) -> QFuture<bool> {
            auto promise = std::make_shared<QPromise<bool>>();
            promise->start();
            QFuture<bool> result = promise->future();
            auto answer = [promise](bool stored) {
                promise->addResult(stored);
                promise->finish();
            };
            preferences->data(key).then(QCoreApplication::instance(), [=](const std::optional<QByteArray>& bytes) {
                // Read as stored now, so that whatever the agent changed meanwhile is kept.
                std::optional<PaintSettings> base =
                    bytes ? RecordCoding::decode<PaintSettings>(*bytes) : std::optional<PaintSettings>(PaintSettings{});
                if (!base) {
                    // Never write defaults over a record that did not decode: the agent's preferences would be lost.
                    if (self) {
                        if (!self->m_loggedUnreadableSettings)
                            qCWarning(lcPaint).noquote()
                                << QStringLiteral("paint.settings ilegível; as opções de exibição ficam só na janela");
                        self->m_loggedUnreadableSettings = true;
                        // Held changes add up: the first one's starting point, the latest window.
                        const PaintSettings since = self->m_heldViewFields ? self->m_heldViewFields->second : previous;
                        self->m_heldViewFields = std::pair(window, since);
                    }
                    answer(true);
                    return;
                }
                preferences->set(base->mergingViewFields(window, previous), key)
                    .then(QCoreApplication::instance(), answer);
            });
            return result;
        });
}

void PaintAppDelegate::applyDockPresence(bool isReload)
{
    const bool keeps = m_rerur.keepsInDock(SatelliteModuleID::paint);
    const bool changed = SatelliteDockPresence::apply(keeps, *QCoreApplication::instance());
    if (isReload && changed && SatelliteDockPresence::terminatesOnDockChange(keeps, m_controller != nullptr)) {
        OutsideMainQueue::perform([self = QPointer(this)] {
            if (self)
                self->terminate();
        });
    }
}

bool PaintAppDelegate::shouldTerminateAfterLastWindowClosed() const
{
    return SatelliteDockPresence::terminatesAfterLastWindow(m_rerur.keepsInDock(SatelliteModuleID::paint));
}

void PaintAppDelegate::pushShortcutPolicy()
{
    if (m_controller)
        m_controller->setShortcutPolicy(m_rerur.shortcutPolicy(SatelliteModuleID::paint));
}

void PaintAppDelegate::relabelWindow()
{
    if (m_controller)
        m_controller->applyLanguage();
}

// MARK: requests

void PaintAppDelegate::open(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    if (!m_isReady) {
        // The first file named before the window exists is read and decoded while the program starts.
        if (m_queuedUrls.isEmpty() && !urls.isEmpty()) {
            OpenedFile::Reader reader = m_environment.readDocument;
            // Begun as soon as the program knew it opens this file, when it reads with the standard reader.
            if (!reader)
                m_readAhead = OpeningReadAhead::takeLaunched(urls.front().toLocalFile());
            if (!m_readAhead) {
                if (!reader)
                    reader = [](const QString& path) { return image::PaintFile::readDocument(path); };
                m_readAhead = std::make_shared<OpeningReadAhead>(urls.front().toLocalFile(), std::move(reader));
                m_readAhead->start();
            }
        }
        m_queuedUrls += urls;
        return;
    }
    // One image at a time: the rest of the same request is ignored.
    if (!urls.isEmpty())
        openFirst(urls.front());
}

QCoro::Task<> PaintAppDelegate::openFirst(QUrl url)
{
    QPointer self(this);
    PaintWindowController* controller = co_await makeWindowController(true);
    if (!self || !controller)
        co_return;
    Q_EMIT openingFile(url);
    co_await controller->open(url);
}

void PaintAppDelegate::handleReopen()
{
    if (!m_isReady)
        return;
    if (m_controller) {
        PaintDocumentWindow* window = m_controller->window();
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    makeWindowController(true);
}

void PaintAppDelegate::openRerurPreferences()
{
    if (m_environment.requestPreferencesPane)
        m_environment.requestPreferencesPane(SatelliteModuleID::paint, QPointer<QWidget>(QApplication::activeWindow()));
}

// MARK: quitting

void PaintAppDelegate::paintQuit()
{
    if (m_controller)
        m_controller->requestQuit();
    else
        terminate();
}

void PaintAppDelegate::handleQuitRequest(QuitReply reply)
{
    QuitAppleEvent::handle(std::move(reply));
}

void PaintAppDelegate::terminate()
{
    if (m_terminating)
        return;
    using Reply = PaintWindowController::TerminateReply;
    const Reply reply = m_controller ? m_controller->replyToTermination() : Reply::now;
    if (reply == Reply::cancel) {
        Q_EMIT terminationReplied(false);
        return;
    }
    // Also after "now": the process is ending, and a second request must not save the session again.
    m_terminating = true;
    if (reply == Reply::now && m_writer->pendingCount() == 0) {
        saveSession();
        finish(true);
        return;
    }
    finishTermination(reply == Reply::later);
}

QCoro::Task<> PaintAppDelegate::finishTermination(bool ask)
{
    QPointer self(this);
    bool allowed = true;
    if (ask && m_controller) {
        QPointer controller(m_controller.get());
        allowed = co_await controller->askBeforeClosing(true);
        if (!self)
            co_return;
        if (allowed && controller)
            controller->setAnsweredUnsavedPrompt();
    }
    if (allowed)
        saveSession();
    co_await m_writer->flush();
    if (!self)
        co_return;
    m_terminating = allowed;
    finish(allowed);
}

void PaintAppDelegate::finish(bool proceeds)
{
    Q_EMIT terminationReplied(proceeds);
    if (proceeds)
        QCoreApplication::exit(0);
}

SatelliteWindowSession PaintAppDelegate::currentSession() const
{
    SatelliteWindowSession session;
    session.savedAt = m_environment.now();
    if (m_controller) {
        SatelliteWindowSession::Window window;
        window.url = m_controller->document().fileUrl();
        window.frame = QRectF(m_controller->window()->geometry());
        window.group = 0;
        window.isSelected = true;
        session.windows.append(window);
    }
    return session;
}

void PaintAppDelegate::saveSession()
{
    if (m_environment.standardDefaults)
        currentSession().save(*m_environment.standardDefaults);
}

}  // namespace qv::paintapp

#include "moc_PaintAppDelegate.cpp"
