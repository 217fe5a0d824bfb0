// Quit requests from other programs over the session bus, answered once the program has decided.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QCoro/QCoroFuture>

#include "Common/WaitUntil.h"
#include "ImageIO/PaintFile.h"
#include "PaintApp/PaintAppDelegate.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/QuitAppleEvent.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QvTestPaths.h"
#include "ScriptedPaintQuestions.h"

using namespace qv;
using namespace std::chrono_literals;
using paintapp::PaintAppDelegate;
using paintapp::PaintWindowController;
using paintapp::QuitAppleEvent;

namespace {

const QString kCancelled = QStringLiteral("app.quorvelle.Error.Cancelled");

using qv::test::waitUntil;

QCoro::Task<bool> held(std::shared_ptr<QPromise<bool>> answer)
{
    co_return co_await answer->future();
}

class PaintQuitRequestTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        identity = std::make_unique<ApplicationIdentity>(busName);
        identity->takeQuitReplies();
        // The same routing as the program's entry.
        QObject::connect(identity.get(), &ApplicationIdentity::quitReplyRequested, [this](QuitReply reply) {
            ++requests;
            if (delegate)
                delegate->handleQuitRequest(std::move(reply));
            else
                QuitAppleEvent::handle(std::move(reply));
        });
        ASSERT_TRUE(identity->claim());
    }

    void TearDown() override
    {
        if (latch)
            latch->release(8);
        for (auto& peer : peers) {
            if (peer->state() != QProcess::NotRunning) {
                peer->kill();
                peer->waitForFinished();
            }
        }
        if (delegate && delegate->controller())
            waitUntil([&] { return !delegate->controller()->isOpeningImage(); });
        delegate.reset();
        QuitAppleEvent::setHandler(std::nullopt);
        identity.reset();
        WindowFrames::setStore(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// `settings-peer call NAME Quit`, left running: it prints "ok" or the error once answered.
    QProcess* callQuit()
    {
        peers.push_back(std::make_unique<QProcess>());
        peers.back()->start(QV_SETTINGS_PEER_PATH, {QStringLiteral("call"), busName, QStringLiteral("Quit")});
        EXPECT_TRUE(peers.back()->waitForStarted());
        return peers.back().get();
    }
    static QString answer(QProcess* peer)
    {
        EXPECT_TRUE(waitUntil([&] { return peer->state() == QProcess::NotRunning; }));
        return QString::fromUtf8(peer->readAllStandardOutput()).trimmed();
    }
    /// The request arrived and is still unanswered once the loop has run idle.
    bool waitsAfterArrival(QProcess* peer, int arrived)
    {
        if (!waitUntil([&] { return requests >= arrived; }))
            return false;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return peer->state() != QProcess::NotRunning;
    }

    PaintAppDelegate& launch()
    {
        PaintAppDelegate::Environment environment;
        environment.preferences = std::make_shared<InProcessPreferences>();
        environment.standardDefaults = std::make_shared<InMemoryStore>();
        windowQuestions->reset();
        environment.questions = windowQuestions;
        environment.readDocument = [this](const QString& file) { return readDocument(file); };
        delegate = std::make_unique<PaintAppDelegate>(std::move(environment));
        QSignalSpy finished(delegate.get(), &PaintAppDelegate::launchFinished);
        delegate->applicationDidFinishLaunching({});
        EXPECT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        return *delegate;
    }

    /// An opening held on a latch until the progress panel shows.
    void holdAnOpening()
    {
        PaintWindowController* controller = delegate->controller();
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("held.png"));
        QImage picture(6, 4, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(path));
        latch = std::make_shared<QSemaphore>();
        readDocument = [latch = latch](const QString& file) {
            latch->acquire();
            return image::PaintFile::readDocument(file);
        };
        (void)[](PaintWindowController * c, QUrl url)->QCoro::Task<>
        {
            co_await c->open(url);
        }
        (controller, QUrl::fromLocalFile(path));
        ASSERT_TRUE(waitUntil([&] { return controller->isShowingProgress(); }));
    }

    const QString busName = QStringLiteral("app.quorvelle.test.paintquit%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<ApplicationIdentity> identity;
    std::unique_ptr<PaintAppDelegate> delegate;
    std::shared_ptr<paintapp::test::ScriptedPaintQuestions> windowQuestions =
        std::make_shared<paintapp::test::ScriptedPaintQuestions>();
    std::shared_ptr<QSemaphore> latch;
    /// What the window's file reads go through; `holdAnOpening` replaces it before opening.
    PaintWindowController::DocumentReader readDocument = [](const QString& file) {
        return image::PaintFile::readDocument(file);
    };
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QProcess>> peers;
    int requests = 0;
};

}  // namespace

// The request's path through the handler: the usual termination and an answer at once, or the window's
// decision, given at once or later and only once.
TEST_F(PaintQuitRequestTest, TheAnswerFollowsTheDecision)
{
    EXPECT_EQ(answer(callQuit()), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));

    bool showing = false;
    int dispatched = 0;
    std::function<void(bool)> decide;
    std::optional<bool> decidesAtOnce;
    QuitAppleEvent::setHandler(QuitAppleEvent::Handler{[&] { return showing; },
                                                       [&](std::function<void(bool)> onDecision) {
                                                           if (decidesAtOnce)
                                                               onDecision(*decidesAtOnce);
                                                           else
                                                               decide = std::move(onDecision);
                                                       },
                                                       [&] { ++dispatched; }});

    EXPECT_EQ(answer(callQuit()), QStringLiteral("ok"));
    EXPECT_EQ(dispatched, 1);

    showing = true;
    for (const bool allowed : {true, false}) {
        decidesAtOnce = allowed;
        EXPECT_EQ(answer(callQuit()), allowed ? QStringLiteral("ok") : kCancelled);
    }

    decidesAtOnce.reset();
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        QProcess* peer = callQuit();
        ASSERT_TRUE(waitsAfterArrival(peer, requests + 1));
        ASSERT_TRUE(decide);
        decide(allowed);
        decide(!allowed);  // a second decision changes nothing
        EXPECT_EQ(answer(peer), allowed ? QStringLiteral("ok") : kCancelled);
    }
    EXPECT_EQ(dispatched, 1);

    // A window that goes away undecided does not leave the caller waiting.
    QProcess* peer = callQuit();
    ASSERT_TRUE(waitsAfterArrival(peer, requests + 1));
    decide = {};
    EXPECT_EQ(answer(peer), kCancelled);
}

TEST(PaintQuitPendingReply, DecidesOnce)
{
    QuitAppleEvent::PendingReply pending;
    pending.decide(false);
    pending.decide(true);
    EXPECT_EQ(pending.decision(), false);
}

// An idle window: the program's own termination decision runs and the caller is answered at once.
TEST_F(PaintQuitRequestTest, AnIdleWindowTakesTheUsualTermination)
{
    launch();
    QSignalSpy replied(delegate.get(), &PaintAppDelegate::terminationReplied);
    EXPECT_EQ(answer(callQuit()), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !replied.isEmpty(); }));
    EXPECT_TRUE(replied.front().front().toBool());
    EXPECT_TRUE(windowQuestions->asked.isEmpty());
}

// While the progress panel shows, the window decides and the caller waits for its question.
TEST_F(PaintQuitRequestTest, WithTheProgressPanelTheCallerWaitsForTheQuestion)
{
    struct Case {
        const char* name;
        bool questionOpen;
        bool allows;
    };
    const Case cases[] = {
        {"allowed: the program quits", false, true},
        {"refused: it keeps running", false, false},
        {"a question already open: refused at once", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        ASSERT_NO_FATAL_FAILURE(holdAnOpening());
        PaintWindowController* controller = delegate->controller();
        auto question = std::make_shared<QPromise<bool>>();
        question->start();
        windowQuestions->onStopOpening = [question](bool) { return held(question); };
        // The window's own close question is still open.
        if (c.questionOpen) {
            controller->window()->close();
            ASSERT_TRUE(waitUntil([&] { return controller->isAskingBeforeClosing(); }));
        }
        QSignalSpy replied(delegate.get(), &PaintAppDelegate::terminationReplied);
        QSignalSpy beeped(controller, &PaintWindowController::beeped);

        QProcess* peer = callQuit();
        if (!c.questionOpen) {
            ASSERT_TRUE(waitsAfterArrival(peer, requests + 1));
            EXPECT_EQ(windowQuestions->asked, QStringList{QStringLiteral("stop opening: quit")});
            question->addResult(c.allows);
            question->finish();
        }
        EXPECT_EQ(answer(peer), c.allows ? QStringLiteral("ok") : kCancelled);
        if (c.allows) {
            ASSERT_TRUE(waitUntil([&] { return !replied.isEmpty(); }));
            EXPECT_TRUE(replied.front().front().toBool());
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(replied.isEmpty());
            EXPECT_TRUE(controller->isShowingProgress());
        }
        EXPECT_EQ(beeped.size(), c.questionOpen ? 1 : 0);
        if (c.questionOpen) {
            EXPECT_EQ(windowQuestions->asked, QStringList{QStringLiteral("stop opening: close")});
            question->addResult(false);
            question->finish();
            ASSERT_TRUE(waitUntil([&] { return !controller->isAskingBeforeClosing(); }));
        }
        latch->release(8);
        ASSERT_TRUE(waitUntil([&] { return !delegate->controller() || !delegate->controller()->isOpeningImage(); }));
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
