#include <future>

#include <QFuture>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "PlatformX11/XcbConnection.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"
#include "QvTestPaths.h"
#include "WindowKit/WindowHandle.h"
#include "WindowKitX11/ScreenCaptureThumbnails.h"
#include "WindowKitX11/X11OnScreenIDs.h"
#include "WindowKitX11/X11WindowCapturer.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {
namespace {

const QSizeF kBox(200, 200);

class ScreenCaptureThumbnailsTest : public X11Test {
protected:
    /// The image a request yields, once its future has finished (the event loop runs meanwhile).
    static std::optional<QImage> await(const QFuture<QImage>& future)
    {
        if (!waitUntil([&future] { return future.isFinished(); }))
            return std::nullopt;
        return future.result();
    }

    /// Refreshes the table of capturable windows and waits until the refresh ends: a loaded server may answer the
    /// first read late, and the refresh then reads again on later turns of the event loop.
    static bool refreshed(ScreenCaptureThumbnails& provider)
    {
        const QFuture<void> refresh = provider.refreshShareableWindows();
        return waitUntil([&refresh] { return refresh.isFinished(); });
    }

    static QImage capture(ScreenCaptureThumbnails& provider, quint32 window, const QSizeF& box = kBox)
    {
        return await(provider.thumbnail(WindowHandle(window, 0), box)).value_or(QImage());
    }
};

TEST_F(ScreenCaptureThumbnailsTest, CapturesAWholeHalfCoveredWindowFittedIntoTheBox)
{
    TestClient split({QStringLiteral("--geometry"), QStringLiteral("400x300+100+100"), QStringLiteral("--fill"),
                      QStringLiteral("ff0000"), QStringLiteral("--split-fill"), QStringLiteral("0000ff")});
    ASSERT_TRUE(split.waitUntilManaged());
    TestClient cover({QStringLiteral("--geometry"), QStringLiteral("300x400+350+40"), QStringLiteral("--fill"),
                      QStringLiteral("00ff00")});
    ASSERT_TRUE(cover.waitUntilManaged());

    ScreenCaptureThumbnails provider(service());
    ASSERT_TRUE(refreshed(provider));
    ASSERT_TRUE(provider.isShareable(split.window()));
    const QImage image = capture(provider, split.window());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(image.width() <= 200 && image.height() <= 200);
    EXPECT_TRUE(image.width() == 200 || image.height() == 200) << image.width() << "x" << image.height();
    // Below the title bar: the left half red, the right half blue also where the other window covers it.
    const int y = image.height() * 3 / 4;
    EXPECT_EQ(image.pixel(image.width() / 10, y), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(image.width() * 9 / 10, y), qRgb(0, 0, 255));
}

TEST_F(ScreenCaptureThumbnailsTest, GivesNoneForWindowsWithoutAPixmapOrGone)
{
    TestClient minimised({QStringLiteral("--title"), QStringLiteral("minimised")});
    TestClient killed({QStringLiteral("--title"), QStringLiteral("killed")});
    ASSERT_TRUE(minimised.waitUntilManaged());
    ASSERT_TRUE(killed.waitUntilManaged());
    ScreenCaptureThumbnails provider(service());
    ASSERT_TRUE(refreshed(provider));
    ASSERT_FALSE(capture(provider, minimised.window()).isNull());

    service().minimize(service().handle(minimised.window(), minimised.pid()));
    ASSERT_TRUE(waitUntil([&] { return service().windowState(minimised.window()).isMinimized; }));
    const quint32 gone = killed.window();
    killed.kill();

    EXPECT_TRUE(capture(provider, minimised.window()).isNull());
    EXPECT_TRUE(capture(provider, gone).isNull());
    EXPECT_TRUE(capture(provider, 0x7ffffff).isNull()) << "a window not in the table";
    EXPECT_TRUE(await(provider.thumbnail(WindowHandle(std::nullopt, 1, 4), kBox))->isNull());
}

// A window manager lets go of the frame of a window that went in its own time: a frame without its client shows no
// application. The frame here is a window of the test's own around a child it destroys.
TEST_F(ScreenCaptureThumbnailsTest, AFrameWhoseClientWentGivesNone)
{
    auto opened = platform::XcbConnection::open();
    ASSERT_TRUE(opened);
    platform::XcbConnection& x = **opened;
    x.setWaitBound(std::chrono::milliseconds(kWaitMs));
    xcb_connection_t* c = x.raw();
    const quint32 frame = xcb_generate_id(c);
    const quint32 client = xcb_generate_id(c);
    const uint32_t unmanaged = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, x.root(), 200, 200, 120, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &unmanaged);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 10, 10, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, client);
    xcb_map_window(c, frame);
    ASSERT_TRUE(x.sync(platform::XcbConnection::Deadline::fromNow(std::chrono::milliseconds(kWaitMs))));

    X11WindowCapturer capturer;
    EXPECT_FALSE(capturer.capture(frame, kBox, 1.0, client).isNull());
    xcb_destroy_window(c, client);
    ASSERT_TRUE(x.sync(platform::XcbConnection::Deadline::fromNow(std::chrono::milliseconds(kWaitMs))));
    EXPECT_TRUE(capturer.capture(frame, kBox, 1.0, client).isNull());
    EXPECT_FALSE(capturer.capture(frame, kBox, 1.0).isNull()) << "the frame itself is still there";
}

TEST_F(ScreenCaptureThumbnailsTest, OnScreenWindowsLeaveOutMinimisedOnes)
{
    TestClient shown({QStringLiteral("--title"), QStringLiteral("shown")});
    TestClient minimised({QStringLiteral("--title"), QStringLiteral("minimised")});
    ASSERT_TRUE(shown.waitUntilManaged());
    ASSERT_TRUE(minimised.waitUntilManaged());
    service().minimize(service().handle(minimised.window(), minimised.pid()));
    ASSERT_TRUE(waitUntil([&] { return service().windowState(minimised.window()).isMinimized; }));
    const QSet<quint32> ids = x11OnScreenIDs(service())();
    EXPECT_TRUE(ids.contains(shown.window()));
    EXPECT_FALSE(ids.contains(minimised.window()));
}

TEST_F(ScreenCaptureThumbnailsTest, QvctlCapturesAndSamples)
{
    TestClient split({QStringLiteral("--geometry"), QStringLiteral("300x200+60+60"), QStringLiteral("--fill"),
                      QStringLiteral("ff0000"), QStringLiteral("--split-fill"), QStringLiteral("0000ff")});
    ASSERT_TRUE(split.waitUntilManaged());
    QProcess qvctl;
    qvctl.start(QVCTL_PATH, {"thumbs", "capture", QString::number(split.window()), "--box", "100x100", "--sample",
                             "5,60", "--sample", "95,60"});
    ASSERT_TRUE(qvctl.waitForFinished(kWaitMs));
    EXPECT_EQ(qvctl.exitCode(), 0) << qvctl.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(qvctl.readAllStandardOutput()).trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("100 "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("5,60 #ffff0000"));
    EXPECT_EQ(lines[2], QStringLiteral("95,60 #ff0000ff"));
}

TEST_F(ScreenCaptureThumbnailsTest, QvctlRefusesBadInput)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray input;
        QString error;
    };
    const Case cases[] = {
        {"a store with too few numbers",
         {"thumbs", "cache", "--ttl", "30", "--stale-ttl", "inf", "--max-entries", "2", "--max-bytes", "100"},
         "count\nstore 1 2 3\n",
         QStringLiteral("qvctl thumbs cache: line 2: bad arguments to store")},
        {"an image too large to make",
         {"thumbs", "cache", "--ttl", "30", "--stale-ttl", "inf", "--max-entries", "2", "--max-bytes", "100"},
         "store 1 2 10000 10000 0\n",
         QStringLiteral("qvctl thumbs cache: line 1: bad arguments to store")},
        {"a size that is no number",
         {"thumbs", "size", "1", "2", "x", "4", "1"},
         {},
         QStringLiteral("qvctl thumbs size: x is not a number")},
        {"an unknown subcommand", {"thumbs", "shrink"}, {}, QStringLiteral("qvctl thumbs: unknown subcommand shrink")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess qvctl;
        qvctl.start(QVCTL_PATH, c.arguments);
        qvctl.write(c.input);
        qvctl.closeWriteChannel();
        ASSERT_TRUE(qvctl.waitForFinished(kWaitMs));
        EXPECT_EQ(qvctl.exitCode(), 2);
        // The first line names the fault; a usage text may follow.
        EXPECT_EQ(QString::fromUtf8(qvctl.readAllStandardError()).trimmed().section(u'\n', 0, 0), c.error);
    }
}

TEST_F(ScreenCaptureThumbnailsTest, CapturesOnTheCaptureThread)
{
    TestClient client({});
    ASSERT_TRUE(client.waitUntilManaged());
    auto executor = std::make_shared<SerialExecutor>(QStringLiteral("capture under test"));
    ScreenCaptureThumbnails provider(service(), {.executor = executor});
    ASSERT_TRUE(refreshed(provider));

    // Held back until the continuation is attached, so that it runs where the capture finishes.
    std::promise<void> gate;
    const QFuture<QThread*> gateThread = executor->run([opened = gate.get_future().share()] {
        opened.wait();
        return QThread::currentThread();
    });
    QFuture<QImage> request = provider.thumbnail(WindowHandle(client.window(), 0), kBox);
    const QFuture<QThread*> finishedOn = request.then(QtFuture::Launch::Sync, [](const QImage& image) {
        return image.isNull() ? nullptr : QThread::currentThread();
    });
    gate.set_value();
    ASSERT_TRUE(waitUntil([&] { return finishedOn.isFinished() && gateThread.isFinished(); }));
    ASSERT_NE(finishedOn.result(), nullptr);
    EXPECT_EQ(finishedOn.result(), gateThread.result());
    EXPECT_NE(finishedOn.result(), QThread::currentThread());
}

TEST_F(ScreenCaptureThumbnailsTest, SurvivesWindowsComingAndGoingDuringCaptures)
{
    TestClient steady({});
    ASSERT_TRUE(steady.waitUntilManaged());
    TestClient churn(
        {QStringLiteral("--churn"), QStringLiteral("0"), QStringLiteral("--title"), QStringLiteral("churn")});
    ScreenCaptureThumbnails provider(service());
    int steadyCaptures = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(refreshed(provider));
        QList<QFuture<QImage>> requests;
        for (const WindowInfo& info : service().windows())
            requests.append(provider.thumbnail(info.handle, QSizeF(64, 64)));
        requests.append(provider.thumbnail(WindowHandle(steady.window(), 0), QSizeF(64, 64)));
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(requests.cbegin(), requests.cend(), [](const auto& f) { return f.isFinished(); });
        }));
        // A server busy with the churn may answer a round late; that is no failure.
        if (!requests.last().result().isNull())
            ++steadyCaptures;
    }
    EXPECT_TRUE(churn.isRunning());
    EXPECT_GT(steadyCaptures, 0);
}

}  // namespace
}  // namespace qv::windowkit::test
