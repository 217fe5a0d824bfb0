#include <algorithm>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/WindowEvent.h"
#include "WindowKitThumbnails/FakeThumbnails.h"
#include "WindowKitThumbnails/PassingThumbnailCapture.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "Common/WaitUntil.h"

namespace qv::windowkit {
namespace {

using namespace std::chrono_literals;
using Desktop = FakeWindowEnvironment::StandardDesktop;

using qv::test::waitUntil;

QImage solid(Qt::GlobalColor colour)
{
    QImage image(8, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

/// A provider whose captures finish only when the test lets them: requests wait in order.
class GatedThumbnails final : public ThumbnailImageProviding {
public:
    QFuture<QImage> thumbnail(const WindowHandle& window, const QSizeF&) override
    {
        requested.append(window);
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        waiting.append(promise);
        return promise->future();
    }
    QFuture<void> refreshShareableWindows() override { return QtFuture::makeReadyFuture(); }
    bool isAuthorized() const override { return true; }

    void releaseNext()
    {
        const auto promise = waiting.takeFirst();
        promise->addResult(solid(Qt::blue));
        promise->finish();
    }

    QList<WindowHandle> requested;
    QList<std::shared_ptr<QPromise<QImage>>> waiting;
};

class PassingThumbnailCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        desktop = env.addStandardDesktop();
        env.start();
        for (const WindowHandle& w :
             {desktop.browser, desktop.editorDocument, desktop.editorNotes, desktop.terminal, desktop.mail})
            thumbnails.set(solid(Qt::red), *w.id);
    }

    std::unique_ptr<PassingThumbnailCapture> make(ThumbnailImageProviding& provider)
    {
        return std::make_unique<PassingThumbnailCapture>(
            env.hub(), env.registry(), provider, cache, QSizeF(200, 150), env.scheduler(),
            [this] {
                ++scans;
                return onScreen;
            },
            env.scheduler().clock());
    }

    /// The numbers captured, in request order.
    QList<quint32> captured() const
    {
        QList<quint32> ids;
        for (const auto& event : thumbnails.events())
            if (const auto* capture = std::get_if<FakeThumbnails::Capture>(&event))
                ids.append(capture->id.value_or(0xffffffff));
        return ids;
    }

    double now() { return ThumbnailCache::seconds(env.scheduler().now()); }

    FakeWindowEnvironment env;
    Desktop desktop;
    FakeThumbnails thumbnails;
    ThumbnailCache cache{30, 1e9, 512, ThumbnailCache::defaultMaxBytes};
    QSet<quint32> onScreen;
    int scans = 0;
};

TEST_F(PassingThumbnailCaptureTest, QueuesWhatEachEventAsksFor)
{
    struct Case {
        const char* name;
        std::function<void(FakeWindowEnvironment&, const Desktop&)> events;
        QList<quint32> captured;
    };
    const Desktop& d = desktop;
    const Case cases[] = {
        {"focus passing from A to B captures A",
         [](auto& e, const auto& d) {
             e.focus(d.editorDocument);
             e.focus(d.browser);
         },
         {*d.editorDocument.id}},
        {"focus on the same window again captures nothing",
         [](auto& e, const auto& d) {
             e.focus(d.browser);
             e.focus(d.browser);
         },
         {}},
        {"a previous window without a number is skipped, the new one still remembered",
         [](auto& e, const auto& d) {
             e.observer().emitEvent(WindowEvent::Focused{WindowHandle(std::nullopt, Desktop::editorPID, 90)});
             e.focus(d.browser);
             e.focus(d.editorNotes);
         },
         {*d.browser.id}},
        {"a minimised window is captured",
         [](auto& e, const auto& d) { e.minimizeByUser(d.editorNotes); },
         {*d.editorNotes.id}},
        {"a destroyed window leaves the queue",
         [](auto& e, const auto& d) {
             e.focus(d.editorDocument);
             e.focus(d.browser);
             e.closeByUser(d.editorDocument);
         },
         {}},
        {"a quitting application loses its queued windows and its focus",
         [](auto& e, const auto& d) {
             e.focus(d.editorDocument);
             e.focus(d.editorNotes);
             e.minimizeByUser(d.browser);
             e.terminateApp(Desktop::editorPID);
             e.focus(d.mail);
         },
         {*d.browser.id}},
        {"a window no longer registered is not captured",
         [](auto& e, const auto&) { e.observer().emitEvent(WindowEvent::Minimized{WindowHandle(777, 1)}); },
         {}},
        {"moves, titles and launches queue nothing",
         [](auto& e, const auto& d) {
             e.move(d.browser, {5, 5});
             e.retitle(d.browser, QStringLiteral("x"));
             e.restoreByUser(d.terminal);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowEnvironment local;
        const Desktop ld = local.addStandardDesktop();
        local.start();
        FakeThumbnails provider;
        for (const WindowHandle& w : {ld.browser, ld.editorDocument, ld.editorNotes, ld.terminal, ld.mail})
            provider.set(solid(Qt::red), *w.id);
        PassingThumbnailCapture subject(
            local.hub(), local.registry(), provider, cache, QSizeF(200, 150), local.scheduler(),
            [] { return QSet<quint32>(); }, local.scheduler().clock());
        subject.start();
        c.events(local, ld);
        local.advance(PassingThumbnailCapture::shortDelay);
        QList<quint32> ids;
        for (const auto& event : provider.events())
            if (const auto* capture = std::get_if<FakeThumbnails::Capture>(&event))
                ids.append(capture->id.value_or(0));
        EXPECT_EQ(ids, c.captured);
        EXPECT_EQ(provider.refreshCount(), c.captured.isEmpty() ? 0 : 1);
        for (const QSizeF& size : provider.requestedSizes())
            EXPECT_EQ(size, QSizeF(200, 150));
        cache.clearAll();
    }
}

TEST_F(PassingThumbnailCaptureTest, StoresCapturesAndDropsClosedWindowsAndQuitApplications)
{
    const auto subject = make(thumbnails);
    subject->start();
    env.focus(desktop.editorDocument);
    env.focus(desktop.editorNotes);
    env.focus(desktop.browser);
    env.advance(PassingThumbnailCapture::shortDelay);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_FALSE(cache.fresh(desktop.editorDocument, now()).isNull());

    env.closeByUser(desktop.editorDocument);
    EXPECT_TRUE(cache.stale(desktop.editorDocument, now()).isNull());
    EXPECT_EQ(cache.count(), 1);
    env.terminateApp(Desktop::editorPID);
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(PassingThumbnailCaptureTest, TheShortTimerIsNotPushedBack)
{
    const auto subject = make(thumbnails);
    subject->start();
    env.focus(desktop.mail);
    env.focus(desktop.editorNotes);  // queues mail, arms at 0
    env.advance(100ms);
    env.focus(desktop.editorDocument);
    env.advance(100ms);
    env.focus(desktop.browser);
    env.advance(199ms);
    EXPECT_EQ(thumbnails.refreshCount(), 0);
    env.advance(1ms);
    EXPECT_EQ(thumbnails.refreshCount(), 1);
    EXPECT_EQ(captured(), (QList<quint32>{*desktop.mail.id, *desktop.editorNotes.id, *desktop.editorDocument.id}));
}

TEST_F(PassingThumbnailCaptureTest, ASpaceChangeRearmsTheTimerAndScansTheScreenOnce)
{
    const auto subject = make(thumbnails);
    subject->start();
    onScreen = {*desktop.browser.id, *desktop.editorNotes.id, *desktop.terminal.id};
    env.focus(desktop.mail);
    env.focus(desktop.editorDocument);  // queues mail
    env.advance(100ms);
    env.switchSpace({desktop.browser, desktop.editorNotes, desktop.editorDocument});
    env.advance(500ms);
    env.switchSpace({desktop.browser, desktop.editorNotes, desktop.editorDocument});
    env.advance(999ms);
    EXPECT_EQ(thumbnails.refreshCount(), 0) << "each Space change restarts the longer delay";
    EXPECT_EQ(scans, 0);
    env.advance(1ms);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(thumbnails.refreshCount(), 1);
    // The queued and the focused window, and what is on screen except the minimised terminal, by number.
    QList<quint32> expected{*desktop.mail.id, *desktop.editorDocument.id, *desktop.browser.id, *desktop.editorNotes.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(captured(), expected);
    EXPECT_EQ(thumbnails.events().first(), FakeThumbnails::Event(FakeThumbnails::Refresh{}));
}

TEST_F(PassingThumbnailCaptureTest, StoresABatchWithOneTime)
{
    ThumbnailCache exact(0, 0, 512, ThumbnailCache::defaultMaxBytes);
    PassingThumbnailCapture subject(
        env.hub(), env.registry(), thumbnails, exact, QSizeF(200, 150), env.scheduler(), [] { return QSet<quint32>(); },
        env.scheduler().clock());
    subject.start();
    env.focus(desktop.editorDocument);
    env.focus(desktop.editorNotes);
    env.advance(50ms);
    env.focus(desktop.browser);
    env.advance(350ms);
    const double batchTime = now();
    env.advance(1ms);
    for (const WindowHandle& w : {desktop.editorDocument, desktop.editorNotes}) {
        EXPECT_TRUE(exact.fresh(w, batchTime + 0.0005).isNull());
        EXPECT_FALSE(exact.fresh(w, batchTime).isNull());
    }
}

TEST_F(PassingThumbnailCaptureTest, WithoutPermissionAFlushDropsItsBatch)
{
    const auto subject = make(thumbnails);
    subject->start();
    thumbnails.setAuthorized(false);
    env.focus(desktop.editorDocument);
    env.focus(desktop.editorNotes);
    env.advance(PassingThumbnailCapture::shortDelay);
    EXPECT_TRUE(thumbnails.events().isEmpty());

    thumbnails.setAuthorized(true);
    env.focus(desktop.browser);
    env.advance(PassingThumbnailCapture::shortDelay);
    EXPECT_EQ(captured(), QList<quint32>{*desktop.editorNotes.id});
}

TEST_F(PassingThumbnailCaptureTest, StopDuringABatchStoresNoLaterWindow)
{
    GatedThumbnails gated;
    const auto subject = make(gated);
    subject->start();
    env.focus(desktop.editorDocument);
    env.focus(desktop.editorNotes);
    env.focus(desktop.browser);
    env.focus(desktop.mail);
    env.advance(PassingThumbnailCapture::shortDelay);
    ASSERT_EQ(gated.requested.size(), 1);
    subject->stop();
    gated.releaseNext();
    // The finished capture reaches the batch through a posted event.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gated.requested.size(), 1);
    EXPECT_TRUE(cache.stale(desktop.editorDocument, now()).isNull());
    EXPECT_TRUE(cache.stale(desktop.browser, now()).isNull());

    // Stopped: events are no longer followed.
    env.focus(desktop.editorDocument);
    env.advance(PassingThumbnailCapture::shortDelay);
    EXPECT_EQ(gated.requested.size(), 1);
}

TEST_F(PassingThumbnailCaptureTest, BatchesRunOneAfterAnother)
{
    GatedThumbnails gated;
    const auto subject = make(gated);
    subject->start();
    env.focus(desktop.editorDocument);
    env.focus(desktop.editorNotes);
    env.advance(PassingThumbnailCapture::shortDelay);
    env.focus(desktop.browser);
    env.advance(PassingThumbnailCapture::shortDelay);
    ASSERT_EQ(gated.requested.size(), 1) << "the second batch waits for the first";
    gated.releaseNext();
    ASSERT_TRUE(waitUntil([&] { return gated.requested.size() == 2; }));
    EXPECT_EQ(gated.requested.last(), desktop.editorNotes);
    gated.releaseNext();
    bool finished = false;
    auto waiting = subject->waitForCaptures();
    QCoro::connect(std::move(waiting), subject.get(), [&finished] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(cache.count(), 2);
}

TEST_F(PassingThumbnailCaptureTest, StartsOnceAndMayStartAgain)
{
    const auto subject = make(thumbnails);
    const qsizetype before = env.hub().subscriberCount();
    subject->start();
    subject->start();
    EXPECT_EQ(env.hub().subscriberCount(), before + 1);
    subject->stop();
    EXPECT_EQ(env.hub().subscriberCount(), before);
    subject->start();
    env.focus(desktop.editorDocument);
    env.focus(desktop.browser);
    env.advance(PassingThumbnailCapture::shortDelay);
    EXPECT_EQ(captured(), QList<quint32>{*desktop.editorDocument.id});
}

}  // namespace
}  // namespace qv::windowkit
