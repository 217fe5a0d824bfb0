#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDeadlineTimer>
#include <QPromise>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ImageIO/PaintFile.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/PaintWindowViews.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCoreUI/RerurToolTip.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "ScriptedPaintQuestions.h"

using namespace qv;
using namespace std::chrono_literals;
using paint::PaintSettings;
using paintapp::PaintAppDelegate;
using paintapp::PaintWindowController;

namespace {

using qv::test::waitUntil;

/// In-process preferences whose writes the test can hold back, as a slow disk would.
class HeldPreferences final : public PreferencesProviding {
public:
    QFuture<std::optional<QByteArray>> data(const QString& key) override { return m_inner.data(key); }
    QFuture<bool> setData(const QByteArray& bytes, const QString& key) override
    {
        if (!m_holding)
            return m_inner.setData(bytes, key);
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        m_held.push_back([this, promise, bytes, key] {
            m_inner.setData(bytes, key).then([promise](bool ok) {
                promise->addResult(ok);
                promise->finish();
            });
        });
        return promise->future();
    }
    Subscription changes(QObject* context, KeyHandler onKey, std::function<void()> onFinished = {}) override
    {
        return m_inner.changes(context, std::move(onKey), std::move(onFinished));
    }

    void hold() { m_holding = true; }
    bool hasHeld() const { return !m_held.empty(); }
    void release()
    {
        m_holding = false;
        for (auto& write : std::exchange(m_held, {}))
            write();
    }
    /// Writes directly, as another process would.
    void store(const QByteArray& bytes, const QString& key) { (void)m_inner.setData(bytes, key).result(); }
    std::optional<QByteArray> stored(const QString& key) { return m_inner.data(key).result(); }

private:
    InProcessPreferences m_inner;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
};

template <class T>
QByteArray encode(const T& record)
{
    return *RecordCoding::encode(record);
}

class PaintAppDelegateTest : public testing::Test {
protected:
    void TearDown() override
    {
        delegate.reset();
        WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PaintAppDelegate& make()
    {
        PaintAppDelegate::Environment environment;
        environment.unsavedWorkStore = unsavedWork;
        environment.preferences = preferences;
        environment.standardDefaults = defaults;
        environment.now = [this] { return now; };
        windowQuestions->reset();  // each delegate starts with no answer of the test's
        environment.questions = windowQuestions;
        environment.readDocument = readDocument;
        environment.launchPictureWait = launchPictureWait;
        environment.afterLaunch = afterLaunch;
        delegate = std::make_unique<PaintAppDelegate>(std::move(environment));
        return *delegate;
    }

    /// Makes the delegate and runs its launch to the end.
    PaintAppDelegate& launch(const QStringList& arguments = {}, const QStringList& files = {})
    {
        make();
        QSignalSpy finished(delegate.get(), &PaintAppDelegate::launchFinished);
        QObject::connect(delegate.get(), &PaintAppDelegate::openingFile,
                         [this](const QUrl& url) { opened.append(url.toLocalFile()); });
        delegate->open(files);
        delegate->applicationDidFinishLaunching(arguments);
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        return *delegate;
    }

    PaintSettings storedSettings()
    {
        const auto bytes = preferences->stored(PaintSettings::key());
        return bytes ? RecordCoding::decode<PaintSettings>(*bytes).value_or(PaintSettings{}) : PaintSettings{};
    }

    void saveSession(std::chrono::seconds age, const QRect& frame, const QString& file)
    {
        SatelliteWindowSession session;
        SatelliteWindowSession::Window window;
        window.url = QUrl::fromLocalFile(file);
        window.frame = QRectF(frame);
        window.isSelected = true;
        session.windows = {window};
        session.savedAt = now - age;
        session.save(*defaults);
    }

    std::shared_ptr<HeldPreferences> preferences = std::make_shared<HeldPreferences>();
    std::shared_ptr<InMemoryStore> defaults = std::make_shared<InMemoryStore>();
    std::shared_ptr<qv::paintapp::test::ScriptedPaintQuestions> windowQuestions =
        std::make_shared<qv::paintapp::test::ScriptedPaintQuestions>();
    std::shared_ptr<InMemoryStore> unsavedWork;
    WallClock::time_point now = WallClock::time_point(std::chrono::hours(24 * 365 * 20));
    std::unique_ptr<PaintAppDelegate> delegate;
    QStringList opened;
    /// The files' reader the delegate hands its window; none: the files themselves.
    paintapp::PaintWindowController::DocumentReader readDocument;
    std::chrono::milliseconds launchPictureWait = PaintAppDelegate::Environment{}.launchPictureWait;
    std::function<void()> afterLaunch;
};

/// Tells of every widget shown in the process while it lives.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(std::function<void(QObject*)> onShow) : m_onShow(std::move(onShow))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_onShow(watched);
        return false;
    }

private:
    std::function<void(QObject*)> m_onShow;
};

}  // namespace

// The file named at launch is read and decoded while the program starts, before the window exists, and the window
// opens that read instead of reading the file again.
TEST_F(PaintAppDelegateTest, TheFileNamedAtLaunchIsReadWhileTheWindowIsMade)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    readDocument = [reads](const QString&) -> Expected<image::PaintFile::Document, image::PaintFileError> {
        ++*reads;
        std::vector<std::uint8_t> bytes(size_t(17 * 9 * 4), 200);
        return image::PaintFile::Document{*image::PixelImage::make(17, 9, std::move(bytes)), std::nullopt};
    };
    make();
    QSignalSpy finished(delegate.get(), &PaintAppDelegate::launchFinished);
    delegate->open({QStringLiteral("/pictures/ahead.png")});
    EXPECT_TRUE(waitUntil([&] { return reads->load() == 1; }));
    EXPECT_EQ(delegate->controller(), nullptr);

    delegate->applicationDidFinishLaunching({});
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
    ASSERT_NE(delegate->controller(), nullptr);
    EXPECT_EQ(delegate->controller()->document().canvas().width(), 17);
    EXPECT_EQ(delegate->controller()->document().fileUrl(), QUrl::fromLocalFile(QStringLiteral("/pictures/ahead.png")));
    EXPECT_EQ(reads->load(), 1);
}

// The window of a launch that names a file shows with its picture, never an empty canvas first; a read slower than
// the launch's wait shows the window opening the file (busy), and the picture follows. A file that cannot be read
// shows the window with its alert, as any open does.
TEST_F(PaintAppDelegateTest, TheLaunchWindowShowsWithThePictureNamedAtLaunch)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool held;
        bool readable;
        bool showsPicture;
    };
    const Case cases[] = {
        {"read within the wait", 1h, false, true, true},
        {"read after the wait", 0ms, true, true, false},
        {"unreadable", 1h, false, false, false},
    };
    const QString file = QStringLiteral("/pictures/launched.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        if (!c.held)
            gate->finish();
        readDocument = [gate, readable = c.readable](
                           const QString&) -> Expected<image::PaintFile::Document, image::PaintFileError> {
            gate->future().waitForFinished();
            if (!readable)
                return std::unexpected(image::PaintFileError(image::ImageIOError::corrupt()));
            std::vector<std::uint8_t> bytes(size_t(17 * 9 * 4), 200);
            return image::PaintFile::Document{*image::PixelImage::make(17, 9, std::move(bytes)), std::nullopt};
        };
        launchPictureWait = c.wait;
        make();
        // What the window held when it first showed; whether it was on screen for its alert.
        std::optional<std::optional<QUrl>> shownWith;
        std::optional<bool> alertedOnScreen;
        windowQuestions->onError = [&](QString) -> QCoro::Task<> {
            alertedOnScreen = delegate->controller()->window()->isVisible();
            co_return;
        };
        ShowWatch watch([&](QObject* object) {
            if (!shownWith && delegate->controller() && object == delegate->controller()->window())
                shownWith = delegate->controller()->document().fileUrl();
        });
        QSignalSpy finished(delegate.get(), &PaintAppDelegate::launchFinished);
        delegate->open({file});
        delegate->applicationDidFinishLaunching({});
        ASSERT_TRUE(waitUntil([&] { return shownWith.has_value(); }));
        EXPECT_EQ(shownWith->has_value(), c.showsPicture);
        if (c.held) {
            EXPECT_TRUE(waitUntil([&] { return delegate->controller()->isBusy(); }));
            EXPECT_TRUE(finished.isEmpty());
            gate->finish();
        }
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        const std::optional<QUrl> url = delegate->controller()->document().fileUrl();
        EXPECT_EQ(url.has_value(), c.readable);
        if (c.readable)
            EXPECT_EQ(delegate->controller()->document().canvas().width(), 17);
        EXPECT_EQ(alertedOnScreen, c.readable ? std::nullopt : std::optional(true));
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What a launch leaves for later runs once, when the window is on screen with the picture named at launch, or with
// the window a session restores.
TEST_F(PaintAppDelegateTest, WorkLeftForAfterTheLaunchWaitsForTheShownWindow)
{
    readDocument = [](const QString&) -> Expected<image::PaintFile::Document, image::PaintFileError> {
        std::vector<std::uint8_t> bytes(size_t(17 * 9 * 4), 200);
        return image::PaintFile::Document{*image::PixelImage::make(17, 9, std::move(bytes)), std::nullopt};
    };
    const struct {
        const char* name;
        QStringList arguments;
        QStringList files;
        bool restores;
    } cases[] = {
        {"a picture named at launch", {}, {QStringLiteral("/pictures/later.png")}, false},
        {"no picture", {}, {}, false},
        {"a restored session", {SatelliteWindowSession::restoreArgument}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restores)
            saveSession(std::chrono::seconds(5), QRect(40, 50, 500, 400), QStringLiteral("/pictures/restored.png"));
        std::vector<std::optional<QUrl>> ranWith;
        afterLaunch = [&] {
            ASSERT_NE(delegate->controller(), nullptr);
            EXPECT_TRUE(delegate->controller()->window()->isVisible());
            ranWith.push_back(delegate->controller()->document().fileUrl());
        };
        launch(c.arguments, c.files);
        ASSERT_EQ(ranWith.size(), 1u);
        if (!c.files.isEmpty())
            EXPECT_EQ(ranWith.front(), QUrl::fromLocalFile(c.files.front()));
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A launch makes a fresh window of the settings' new-image size unless it restores a fresh enough session; files
// handed over at start win over a session and open in order.
TEST_F(PaintAppDelegateTest, LaunchRestoresOnlyWhenAskedAndFresh)
{
    const QRect frame(40, 50, 900, 700);
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<std::chrono::seconds> sessionAge;
        QStringList files;
        bool restores;
        QStringList opens;
    };
    const Case cases[] = {
        {"ordinary launch", {}, 300s, {}, false, {}},
        {"restore, fresh", {SatelliteWindowSession::restoreArgument}, 300s, {}, true, {"/pictures/saved.png"}},
        {"restore, too old", {SatelliteWindowSession::restoreArgument}, 660s, {}, false, {}},
        {"restore, from the future", {SatelliteWindowSession::restoreArgument}, -90s, {}, false, {}},
        {"files win",
         {SatelliteWindowSession::restoreArgument},
         300s,
         {"/a.png", "/b.png"},
         false,
         {"/a.png", "/b.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame an earlier row autosaved would stand in for a restored one.
        defaults = std::make_shared<InMemoryStore>();
        PaintSettings settings;
        settings.newWidth = 321;
        settings.newHeight = 123;
        preferences->store(encode(settings), PaintSettings::key());
        if (c.sessionAge)
            saveSession(*c.sessionAge, frame, QStringLiteral("/pictures/saved.png"));
        opened.clear();
        launch(c.arguments, c.files);
        PaintWindowController* controller = delegate->controller();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->document().canvas().width(), 321);
        EXPECT_EQ(controller->document().canvas().height(), 123);
        // The window manager places the window after it is mapped: compare once it has, on its configure events.
        QWidget* window = controller->window();
        const auto placed = [&] { return window->windowHandle() && window->windowHandle()->isExposed(); };
        EXPECT_TRUE(waitUntil([&] { return placed() && (!c.restores || window->geometry() == frame); }));
        EXPECT_EQ(window->geometry() == frame, c.restores);
        if (c.restores) {
            EXPECT_FALSE(controller->window()->isActiveWindow());
        }
        EXPECT_EQ(opened, c.opens);
        // The session is used once at most.
        EXPECT_FALSE(defaults->data(SatelliteWindowSession::defaultsKey).has_value());
        delegate.reset();
    }
}

TEST_F(PaintAppDelegateTest, AnOpenEventOpensItsFirstFileOnly)
{
    launch();
    delegate->open({QStringLiteral("/one.png"), QStringLiteral("/two.png"), QStringLiteral("/three.png")});
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/one.png")});
}

// Records written by other processes reach the window; the window's own view survives its own notice and the
// agent's simultaneous change.
TEST_F(PaintAppDelegateTest, SettingsFollowOtherProcessesWithoutLosingTheWindowsView)
{
    launch();
    PaintWindowController* controller = delegate->controller();
    QSignalSpy loaded(delegate.get(), &PaintAppDelegate::preferencesLoaded);

    PaintSettings agent;
    agent.showsGridLines = true;
    agent.undoLevels = 9;
    preferences->store(encode(agent), PaintSettings::key());
    ASSERT_TRUE(waitUntil([&] { return controller->settings().showsGridLines; }));
    EXPECT_EQ(delegate->settings().undoLevels, 9);

    // The agent changes the default format as the window shows rulers: both are stored.
    PaintSettings changedByAgent = agent;
    changedByAgent.defaultFormat = paint::ImageFormat::jpeg;
    preferences->store(encode(changedByAgent), PaintSettings::key());
    PaintSettings window = controller->settings();
    window.showsRulers = true;
    controller->setSettings(window);
    Q_EMIT controller->viewSettingsChanged(window);
    ASSERT_TRUE(waitUntil([&] { return storedSettings().showsRulers; }));
    PaintSettings stored = storedSettings();
    EXPECT_EQ(stored.defaultFormat, paint::ImageFormat::jpeg);
    EXPECT_TRUE(stored.showsGridLines);
    EXPECT_EQ(stored.undoLevels, 9);
    ASSERT_TRUE(waitUntil([&] { return delegate->settings().defaultFormat == paint::ImageFormat::jpeg; }));
    EXPECT_TRUE(controller->settings().showsRulers);

    // The window hides the status bar while its write waits on the disk, and a load of the record it is about to
    // replace (its own notice, early) comes in: the window's view stands.
    preferences->hold();
    window = controller->settings();
    window.showsStatusBar = false;
    controller->setSettings(window);
    Q_EMIT controller->viewSettingsChanged(window);
    ASSERT_TRUE(waitUntil([&] { return preferences->hasHeld(); }));
    const qsizetype loadsBefore = loaded.size();
    delegate->loadPreferences();
    ASSERT_TRUE(waitUntil([&] { return loaded.size() > loadsBefore; }));
    EXPECT_FALSE(controller->settings().showsStatusBar);
    EXPECT_TRUE(controller->settings().showsRulers);
    preferences->release();
    ASSERT_TRUE(waitUntil([&] { return !storedSettings().showsStatusBar; }));
    stored = storedSettings();
    EXPECT_TRUE(stored.showsRulers);
    EXPECT_EQ(stored.defaultFormat, paint::ImageFormat::jpeg);
}

// A record that is not a JSON object reads as the defaults and is never written over: the window keeps its view
// in memory until the record decodes again.
TEST_F(PaintAppDelegateTest, AnUnreadableSettingsRecordIsNeverOverwritten)
{
    preferences->store("garbage", PaintSettings::key());
    launch();
    PaintWindowController* controller = delegate->controller();
    EXPECT_EQ(delegate->settings(), PaintSettings{}.validated());

    qv::test::LogCapture log;
    PaintSettings window = controller->settings();
    window.showsRulers = true;
    controller->setSettings(window);
    Q_EMIT controller->viewSettingsChanged(window);
    Q_EMIT controller->viewSettingsChanged(window);
    window.showsStatusBar = false;
    controller->setSettings(window);
    Q_EMIT controller->viewSettingsChanged(window);
    ASSERT_TRUE(waitUntil([&] { return log.messages(QStringLiteral("app.quorvelle.paint")).size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(preferences->stored(PaintSettings::key()), QByteArray("garbage"));
    EXPECT_TRUE(controller->settings().showsRulers);
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.paint")).size(), 1);

    // Readable again: the held view is written over it.
    PaintSettings agent;
    agent.undoLevels = 12;
    preferences->store(encode(agent), PaintSettings::key());
    ASSERT_TRUE(waitUntil([&] { return storedSettings().showsRulers; }));
    EXPECT_EQ(storedSettings().undoLevels, 12);
    EXPECT_FALSE(storedSettings().showsStatusBar);
}

// A language change relabels the window and rebuilds the menus; a policy change rebuilds the menus and reaches
// the quick access bar.
TEST_F(PaintAppDelegateTest, LanguageAndShortcutPolicyApplyWithoutRestart)
{
    launch();
    PaintWindowController* controller = delegate->controller();
    auto* ribbon = controller->window()->findChild<paintapp::RibbonView*>(QStringLiteral("paint.ribbon"));
    auto* save = controller->window()->findChild<QWidget*>(QStringLiteral("paint.quickAccess.save"));
    ASSERT_NE(save, nullptr);
    struct Case {
        const char* name;
        std::function<void(RerurPreferences&)> change;
        bool relabels;
        ModifierCombo primary;
        const char* saveToolTip;
    };
    const Case cases[] = {
        {"language", [](RerurPreferences& r) { r.language = QStringLiteral("en"); }, true, ModifierCombo::control,
         "Save (⌃S)"},
        {"policy", [](RerurPreferences& r) { r.primaryModifier = ModifierCombo::command; }, false,
         ModifierCombo::command, "Save (⌘S)"},
    };
    RerurPreferences rerur;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy menus(delegate.get(), &PaintAppDelegate::menusRebuilt);
        // The ribbon's tab titles are in the language of the last relabelling.
        const QString homeTitle = ribbon->tabButton(paint::RibbonTab::home)->text();
        c.change(rerur);
        preferences->store(encode(rerur), RerurPreferences::key);
        ASSERT_TRUE(waitUntil([&] { return !menus.isEmpty(); }));
        EXPECT_EQ(menus.size(), 1);
        EXPECT_EQ(ribbon->tabButton(paint::RibbonTab::home)->text() != homeTitle, c.relabels);
        EXPECT_EQ(rerurToolTip(save), QString::fromUtf8(c.saveToolTip));
        EXPECT_EQ(controller->primaryModifier(), c.primary);
    }
    L::setPreferredLanguage(std::nullopt);
}

// Taken out of the Dock by the agent: without a window the program ends, with one it stays.
TEST_F(PaintAppDelegateTest, DockPresenceSwitchedOffElsewhere)
{
    for (const bool hasWindow : {true, false}) {
        SCOPED_TRACE(hasWindow);
        launch();
        if (!hasWindow) {
            delegate->controller()->window()->close();
            ASSERT_TRUE(waitUntil([&] { return delegate->controller() == nullptr; }));
        }
        QSignalSpy replied(delegate.get(), &PaintAppDelegate::terminationReplied);
        QSignalSpy loaded(delegate.get(), &PaintAppDelegate::preferencesLoaded);
        RerurPreferences rerur;
        rerur.setKeepsInDock(false, QStringLiteral("paint"));
        preferences->store(encode(rerur), RerurPreferences::key);
        ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(replied.size(), hasWindow ? 0 : 1);
        EXPECT_TRUE(delegate->shouldTerminateAfterLastWindowClosed());
        // Back in the Dock for the next row.
        preferences->store(encode(RerurPreferences{}), RerurPreferences::key);
        ASSERT_TRUE(waitUntil([&] { return loaded.size() >= 2; }));
        delegate.reset();
    }
}

// The termination decision: the session is saved once on the path that lets it go ahead, after pending writes.
TEST_F(PaintAppDelegateTest, TerminationDecision)
{
    enum class Holds { nothing, pendingWrite, refusedQuestion, allowedQuestion };
    struct Case {
        const char* name;
        Holds holds;
        bool proceeds;
        bool savesSession;
    };
    const Case cases[] = {
        {"clean", Holds::nothing, true, true},
        {"a settings write pending", Holds::pendingWrite, true, true},
        {"question refused", Holds::refusedQuestion, false, false},
        {"question allowed", Holds::allowedQuestion, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = std::make_shared<InMemoryStore>();
        launch();
        PaintWindowController* controller = delegate->controller();
        int questions = 0;
        QObject::connect(controller, &PaintWindowController::closeQuestionAsked, [&] { ++questions; });
        // The question stays open until the test answers it.
        auto question = std::make_shared<QPromise<bool>>();
        question->start();
        QObject::connect(controller, &PaintWindowController::closeQuestionAsked,
                         [](bool quitting) { EXPECT_TRUE(quitting); });
        windowQuestions->onSave = [&](QString) -> QCoro::Task<paintapp::PaintWindowQuestions::SaveAnswer> {
            const bool allowed = co_await question->future();
            co_return allowed ? paintapp::PaintWindowQuestions::SaveAnswer::dontSave
                              : paintapp::PaintWindowQuestions::SaveAnswer::cancel;
        };
        if (c.holds == Holds::pendingWrite) {
            preferences->hold();
            PaintSettings window = controller->settings();
            window.showsGridLines = !window.showsGridLines;
            Q_EMIT controller->viewSettingsChanged(window);
            ASSERT_TRUE(waitUntil([&] { return preferences->hasHeld(); }));
        }
        if (c.holds == Holds::refusedQuestion || c.holds == Holds::allowedQuestion) {
            controller->document().mouseDown({1, 1}, false, 1);
            controller->document().mouseUp({1, 1});
        }

        QSignalSpy replied(delegate.get(), &PaintAppDelegate::terminationReplied);
        delegate->terminate();
        // A second request while the decision is pending starts nothing.
        delegate->terminate();
        QCoreApplication::processEvents();
        if (c.holds == Holds::pendingWrite) {
            EXPECT_TRUE(replied.isEmpty());
            EXPECT_TRUE(defaults->data(SatelliteWindowSession::defaultsKey).has_value());
            preferences->release();
        }
        if (c.holds == Holds::refusedQuestion || c.holds == Holds::allowedQuestion) {
            EXPECT_TRUE(replied.isEmpty());
            EXPECT_EQ(questions, 1);
            question->addResult(c.holds == Holds::allowedQuestion);
            question->finish();
        }
        ASSERT_TRUE(waitUntil([&] { return !replied.isEmpty(); }));
        EXPECT_EQ(replied.size(), 1);
        EXPECT_EQ(replied.front().front().toBool(), c.proceeds);
        EXPECT_EQ(defaults->data(SatelliteWindowSession::defaultsKey).has_value(), c.savesSession);
        EXPECT_EQ(questions, c.holds == Holds::refusedQuestion || c.holds == Holds::allowedQuestion ? 1 : 0);
        preferences->release();
        delegate.reset();
    }
}

// The suite learns of unsaved work exactly while the window shows the edited mark.
TEST_F(PaintAppDelegateTest, UnsavedWorkFollowsTheEditedMark)
{
    // Each test runs in a process of its own, so the identity set here stays in this test.
    ApplicationIdentity::setProcessBundleIdentifier(PaintAppDelegate::bundleIdentifier);
    unsavedWork = std::make_shared<InMemoryStore>();
    launch();
    PaintWindowController* controller = delegate->controller();
    const auto declared = [&] {
        return UnsavedWorkLedger::declaredPID(PaintAppDelegate::bundleIdentifier, *unsavedWork).has_value();
    };
    QCoreApplication::processEvents();
    EXPECT_FALSE(declared());
    controller->document().mouseDown({1, 1}, false, 1);
    controller->document().mouseUp({1, 1});
    EXPECT_TRUE(waitUntil(declared));
    controller->document().clearDirty();
    controller->refreshState();
    EXPECT_TRUE(waitUntil([&] { return !declared(); }));
}
