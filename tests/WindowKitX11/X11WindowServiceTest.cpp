#include <algorithm>
#include <array>
#include <functional>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"
#include "X11TestSupport.h"

namespace qv::windowkit::test {

namespace {

qsizetype indexOf(const QList<WindowInfo>& listing, quint32 window)
{
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (listing[i].handle.id == window)
            return i;
    }
    return -1;
}

class DesktopEntryFile final {
public:
    DesktopEntryFile(const QString& id, const QByteArray& contents)
        : m_path(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/") + id
                 + QStringLiteral(".desktop"))
    {
        QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents);
    }
    ~DesktopEntryFile() { QFile::remove(m_path); }

private:
    QString m_path;
};

}  // namespace

class X11WindowServiceTest : public X11Test {};

TEST_F(X11WindowServiceTest, ListsApplicationWindowsFrontToBackWithTheirFrames)
{
    TestClient back({"--title", "Back", "--geometry", "300x200+900+500"});
    TestClient front({"--title", "Front", "--geometry", "300x200+1000+560"});
    TestClient dialog({"--title", "Question", "--type", "dialog", "--geometry", "200x120+700+300"});
    TestClient dock({"--title", "Panel", "--type", "dock", "--geometry", "200x20+0+880"});
    TestClient fixed({"--title", "Fixed", "--fixed", "--geometry", "220x160+400+600"});
    TestClient anonymous({"--title", "No pid", "--no-pid", "--geometry", "200x150+100+600"});
    for (TestClient* client : {&back, &front, &dialog, &dock, &fixed, &anonymous})
        ASSERT_TRUE(client->waitUntilManaged());
    OwnWindow own;
    ASSERT_TRUE(waitUntil([&] { return xpropStacking().contains(own.window()); }));
    wmctrlActivate(back.window());
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == back.window(); }));

    const QList<WindowInfo> listing = service().windows();

    // Front to back: the order of the stacking list, reversed.
    QList<quint32> expectedOrder;
    const QList<quint32> stacking = xpropStacking();
    for (auto it = stacking.crbegin(); it != stacking.crend(); ++it) {
        if (QList<quint32>{back.window(), front.window(), dialog.window(), fixed.window(), anonymous.window()}.contains(
                *it))
            expectedOrder.append(*it);
    }
    QList<quint32> listedOrder;
    for (const WindowInfo& info : listing) {
        if (expectedOrder.contains(*info.handle.id))
            listedOrder.append(*info.handle.id);
    }
    EXPECT_EQ(listedOrder, expectedOrder);
    EXPECT_EQ(listedOrder.value(0), back.window()) << "the window just activated is in front";
    EXPECT_LT(indexOf(listing, back.window()), indexOf(listing, front.window()));

    EXPECT_FALSE(find(listing, dock.window())) << "docks are no application windows";
    EXPECT_FALSE(find(listing, own.window())) << "windows of this process are never listed";

    struct Expectation {
        const char* name;
        TestClient* client;
        QString title;
        std::optional<QString> subrole;
        bool resizable;
    };
    const std::array<Expectation, 5> cases{{
        {"back", &back, "Back", "AXStandardWindow", true},
        {"front", &front, "Front", "AXStandardWindow", true},
        {"dialog", &dialog, "Question", "AXDialog", true},
        {"fixed", &fixed, "Fixed", "AXStandardWindow", false},
        {"no _NET_WM_PID", &anonymous, "No pid", "AXStandardWindow", true},
    }};
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = find(listing, c.client->window());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->handle.ownerPID, c.client->pid()) << "the pid comes from the server";
        EXPECT_TRUE(info->handle.hasAXElement());
        EXPECT_EQ(info->title, c.title);
        EXPECT_EQ(info->subrole, c.subrole);
        EXPECT_EQ(info->isResizable, c.resizable);
        EXPECT_FALSE(info->isMinimized);
        EXPECT_TRUE(info->isOnCurrentSpace);
        EXPECT_FALSE(info->minSize);
        EXPECT_EQ(info->appName, "QvTestwin");
        EXPECT_EQ(info->bundleID, "QvTestwin");
        const auto xwininfo = xwininfoFrame(c.client->window());
        ASSERT_TRUE(xwininfo);
        EXPECT_EQ(info->frame, QRectF(*xwininfo));
    }
    EXPECT_TRUE(service().incompletelyListedPIDs().isEmpty());

    // One window at a time: a dock is none, this process's own window is described, the rest as listed.
    EXPECT_FALSE(service().windowInfo(dock.window()));
    const auto ownInfo = service().windowInfo(own.window());
    ASSERT_TRUE(ownInfo);
    EXPECT_EQ(ownInfo->handle.ownerPID, service().ownPID());
    EXPECT_EQ(ownInfo->title, "Own window");
    EXPECT_EQ(service().windowInfo(dialog.window()), find(listing, dialog.window()));

    // The same windows keep their handles from listing to listing.
    const QList<WindowInfo> again = service().windows();
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(again, c.client->window())->handle, find(listing, c.client->window())->handle);
    }
}

TEST_F(X11WindowServiceTest, NamesApplicationsByTheirDesktopEntries)
{
    const DesktopEntryFile gtk(QStringLiteral("org.quorvelle.Probe"),
                               "[Desktop Entry]\nType=Application\nName=Sonda\nExec=probe\n");
    const DesktopEntryFile byClass(QStringLiteral("quorvelle-class-probe"),
                                   "[Desktop Entry]\nType=Application\nName=Classe\nStartupWMClass=ProbeClass\n");
    TestClient gtkApp({"--title", "G", "--gtk-app-id", "org.quorvelle.Probe", "--geometry", "160x100+50+700"});
    TestClient kdeApp({"--title", "K", "--kde-desktop-file", "/usr/share/applications/org.quorvelle.Probe.desktop",
                       "--geometry", "160x100+250+700"});
    TestClient classApp({"--title", "C", "--class", "probe,ProbeClass", "--geometry", "160x100+450+700"});
    TestClient unknownApp({"--title", "U", "--class", "unknown,Unknown", "--geometry", "160x100+650+700"});
    for (TestClient* client : {&gtkApp, &kdeApp, &classApp, &unknownApp})
        ASSERT_TRUE(client->waitUntilManaged());

    const QList<WindowInfo> listing = service().windows();
    struct Expectation {
        const char* name;
        TestClient* client;
        QString bundleID;
        QString appName;
    };
    const std::array<Expectation, 4> cases{{
        {"_GTK_APPLICATION_ID", &gtkApp, "org.quorvelle.Probe", "Sonda"},
        {"_KDE_NET_WM_DESKTOP_FILE path", &kdeApp, "org.quorvelle.Probe", "Sonda"},
        {"StartupWMClass", &classApp, "quorvelle-class-probe", "Classe"},
        {"WM_CLASS only", &unknownApp, "Unknown", "Unknown"},
    }};
    for (const Expectation& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = find(listing, c.client->window());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->bundleID, c.bundleID);
        EXPECT_EQ(info->appName, c.appName);
    }
}

TEST_F(X11WindowServiceTest, HitTestsPickTheFrontWindowOfAnOverlap)
{
    TestClient back({"--title", "Back", "--geometry", "300x200+900+500"});
    TestClient front({"--title", "Front", "--geometry", "300x200+1000+560"});
    ASSERT_TRUE(back.waitUntilManaged());
    ASSERT_TRUE(front.waitUntilManaged());
    const auto backFrame = xwininfoFrame(back.window());
    const auto frontFrame = xwininfoFrame(front.window());
    ASSERT_TRUE(backFrame && frontFrame);
    const QRect overlap = backFrame->intersected(*frontFrame);
    ASSERT_FALSE(overlap.isEmpty());
    const QPointF inOverlap = QRectF(overlap).center();

    for (TestClient* top : {&front, &back}) {
        SCOPED_TRACE(top == &front ? "front on top" : "back on top");
        wmctrlActivate(top->window());
        ASSERT_TRUE(waitUntil([&] {
            const auto hit = service().windowFrameAt(inOverlap);
            return hit && hit->handle.id == top->window();
        }));
        const auto hit = service().windowFrameAt(inOverlap);
        EXPECT_EQ(hit->handle.ownerPID, top->pid());
        EXPECT_FALSE(hit->handle.hasAXElement()) << "the window list alone carries no token";
        EXPECT_EQ(hit->frame, QRectF(*xwininfoFrame(top->window())));

        const auto info = service().windowAt(inOverlap);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->handle.id, top->window());
        EXPECT_TRUE(info->handle.hasAXElement());
        EXPECT_TRUE(info->isOnCurrentSpace);
        EXPECT_EQ(info->handle, find(service().windows(), top->window())->handle);
    }

    // Left and top edges are inside a frame, right and bottom edges outside.
    wmctrlActivate(front.window());
    ASSERT_TRUE(waitUntil([&] { return xdotoolActiveWindow() == front.window(); }));
    const QRectF f(*frontFrame);
    const auto leftTop = service().windowFrameAt(f.topLeft());
    ASSERT_TRUE(leftTop);
    EXPECT_EQ(leftTop->handle.id, front.window());
    const auto onRightEdge = service().windowFrameAt(QPointF(f.x() + f.width(), f.y() + 10));
    EXPECT_TRUE(!onRightEdge || onRightEdge->handle.id != front.window());
    const auto onBottomEdge = service().windowFrameAt(QPointF(f.x() + f.width() - 10, f.y() + f.height()));
    EXPECT_TRUE(!onBottomEdge || onBottomEdge->handle.id != front.window());
}

TEST_F(X11WindowServiceTest, CachedHitsAgreeWithTheServerAfterEveryChange)
{
    TestClient back({"--title", "Back", "--geometry", "300x200+900+500"});
    auto front = std::make_unique<TestClient>(QStringList{"--title", "Front", "--geometry", "300x200+1000+560"});
    ASSERT_TRUE(back.waitUntilManaged());
    ASSERT_TRUE(front->waitUntilManaged());
    const quint32 backWindow = back.window();
    const quint32 frontWindow = front->window();
    const QRect backFrame = *xwininfoFrame(backWindow);
    const QRect frontFrame = *xwininfoFrame(frontWindow);
    const QPointF inOverlap = QRectF(backFrame.intersected(frontFrame)).center();
    const QPointF whereBackGoes(250, 200);
    const QPointF inSmallFront(frontFrame.x() + 10, frontFrame.y() + 30);
    const QList<QPointF> points{inOverlap, whereBackGoes, inSmallFront, QRectF(backFrame).center(),
                                QRectF(frontFrame).center()};
    auto freshAt = [this](const QPointF& point) -> std::optional<quint32> {
        const auto hit = service().freshWindowFrameAt(point);
        return hit ? hit->handle.id : std::nullopt;
    };
    auto cacheAgrees = [&] {
        return std::all_of(points.cbegin(), points.cend(), [this](const QPointF& point) {
            return service().windowFrameAt(point) == service().freshWindowFrameAt(point);
        });
    };
    const QString backId = QString::number(backWindow);
    const QString frontId = QString::number(frontWindow);

    struct Step {
        const char* name;
        std::function<void()> act;
        /// True once the server shows the change.
        std::function<bool()> done;
    };
    const std::array<Step, 6> steps{{
        {"front on top", [&] { wmctrlActivate(frontWindow); }, [&] { return freshAt(inOverlap) == frontWindow; }},
        {"restacked", [&] { wmctrlActivate(backWindow); }, [&] { return freshAt(inOverlap) == backWindow; }},
        {"moved",
         [&] {
             run(QStringLiteral("wmctrl"), {"-i", "-r", backId, "-e", "0,100,100,-1,-1"});
         },
         [&] { return freshAt(inOverlap) == frontWindow && freshAt(whereBackGoes) == backWindow; }},
        {"resized",
         [&] {
             run(QStringLiteral("wmctrl"), {"-i", "-r", frontId, "-e", "0,-1,-1,60,40"});
         },
         [&] { return freshAt(inOverlap) != frontWindow && freshAt(inSmallFront) == frontWindow; }},
        {"minimised",
         [&] {
             run(QStringLiteral("xdotool"), {"windowminimize", backId});
         },
         [&] { return freshAt(whereBackGoes) != backWindow; }},
        {"closed", [&] { front.reset(); }, [&] { return freshAt(inSmallFront) != frontWindow; }},
    }};
    ASSERT_TRUE(cacheAgrees()) << "filled";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(waitUntil(step.done));
        EXPECT_TRUE(waitUntil(cacheAgrees)) << "the cache kept what the server no longer says";
    }
}

TEST_F(X11WindowServiceTest, FocusedWindowIsTheActiveWindow)
{
    TestClient first({"--title", "First", "--geometry", "200x150+300+300"});
    TestClient second({"--title", "Second", "--geometry", "200x150+560+300"});
    ASSERT_TRUE(first.waitUntilManaged());
    ASSERT_TRUE(second.waitUntilManaged());
    for (TestClient* client : {&first, &second}) {
        wmctrlActivate(client->window());
        ASSERT_TRUE(waitUntil([&] {
            const auto focused = service().focusedWindow();
            return focused && focused->handle.id == client->window() && xdotoolActiveWindow() == client->window();
        }));
        const auto focused = service().focusedWindow();
        EXPECT_EQ(focused->title, client == &first ? "First" : "Second");
        EXPECT_EQ(focused->handle, find(service().windows(), client->window())->handle);
    }

    // This process's own window is described too when it is the focused one.
    OwnWindow own;
    ASSERT_TRUE(waitUntil([&] { return xpropStacking().contains(own.window()); }));
    wmctrlActivate(own.window());
    ASSERT_TRUE(waitUntil([&] {
        const auto focused = service().focusedWindow();
        return focused && focused->handle.id == own.window();
    }));
}

TEST_F(X11WindowServiceTest, WindowOnAnotherDesktopIsOffTheCurrentSpace)
{
    TestClient client({"--title", "Traveller", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const QString id = QString::number(client.window());
    ASSERT_TRUE(find(service().windows(), client.window())->isOnCurrentSpace);

    run(QStringLiteral("wmctrl"), {"-i", "-r", id, "-t", "1"});
    ASSERT_TRUE(waitUntil([&] {
        const auto info = find(service().windows(), client.window());
        return info && !info->isOnCurrentSpace;
    }));
    EXPECT_EQ(service().spaceProbe().spaces(client.window()), QList<quint64>{1});
    EXPECT_EQ(service().spaceProbe().activeSpaces(), QSet<quint64>{0});

    // On every desktop at once: on the current Space whatever it is.
    run(QStringLiteral("xdotool"), {"set_desktop_for_window", id, "-1"});
    ASSERT_TRUE(waitUntil([&] { return service().spaceProbe().spaces(client.window()) == QList<quint64>{0, 1}; }));
    EXPECT_TRUE(find(service().windows(), client.window())->isOnCurrentSpace);
}

TEST_F(X11WindowServiceTest, ListingSurvivesWindowsComingAndGoingMeanwhile)
{
    TestClient steady({"--title", "Steady", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(steady.waitUntilManaged());
    // Listed once before the flood, so that a listing that cannot read it still knows whose it is.
    ASSERT_TRUE(find(service().windows(), steady.window()));
    auto churn = std::make_unique<TestClient>(QStringList{"--title", "Churn", "--churn", "0"});
    ASSERT_TRUE(waitUntil([&] { return churn->isRunning(); }));
    // A server flooded by the churning client may not answer a listing within its bound; such a listing is
    // incomplete, never wrong, and nothing aborts on the X errors of windows that vanish mid-listing.
    int complete = 0;
    for (int i = 0; i < 200; ++i) {
        const QList<WindowInfo> listing = service().windows();
        for (const WindowInfo& info : listing) {
            ASSERT_TRUE(info.handle.hasAXElement());
            ASSERT_GT(info.frame.width(), 0);
        }
        if (find(listing, steady.window()))
            ++complete;
        else
            ASSERT_TRUE(service().incompletelyListedPIDs().contains(steady.pid()))
                << "a listing without the steady window names its owner incomplete (listing " << i << ")";
    }
    EXPECT_TRUE(churn->isRunning());
    EXPECT_GT(complete, 0);
    churn.reset();
    ASSERT_TRUE(waitUntil([&] { return find(service().windows(), steady.window()).has_value(); }));
    EXPECT_TRUE(service().isTrusted());
}

TEST_F(X11WindowServiceTest, DumpsTheWindowTreeOfAProcess)
{
    const QString longTitle = QString(80, u'a') + u'b';
    TestClient client({"--title", longTitle, "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto frame = xwininfoFrame(client.window());
    ASSERT_TRUE(frame);

    EXPECT_EQ(service().accessibilityTreeDump(client.pid(), 0), QStringList{"AXApplication \"QvTestwin\""});
    const QStringList lines = service().accessibilityTreeDump(client.pid(), 1);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("  AXWindow [AXStandardWindow] \"%1…\" %2")
                            .arg(QString(80, u'a'), X11WindowService::describe(QRectF(*frame))));
}

TEST(X11WindowServiceDescribeTest, PrintsFramesAsWholeNumbers)
{
    struct Case {
        const char* name;
        QRectF rect;
        QString text;
    };
    const std::array<Case, 4> cases{{
        {"fractions truncated", QRectF(100.0, 200.4, 800.9, 600.0), "(100,200 800x600)"},
        {"toward zero", QRectF(-10.7, 5.9, 20, 30), "(-10,5 20x30)"},
        {"negative size normalised", QRectF(10, 10, -20, 5), "(-10,10 20x5)"},
        {"not a number", QRectF(qQNaN(), 0, 1, 1), "(nan,0 1x1)"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(X11WindowService::describe(c.rect), c.text);
    }
}

TEST_F(X11WindowServiceTest, KnowsNoHiddenApplicationsAndNoBruteForceElements)
{
    TestClient client({"--title", "Plain", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    const auto info = find(service().windows(), client.window());
    ASSERT_TRUE(info);
    EXPECT_FALSE(service().hasRemoteAXElement(info->handle));
    EXPECT_TRUE(X11WindowService::hiddenProcesses().isEmpty());
    EXPECT_FALSE(service().zoomButtonFrame(info->handle));
}

TEST_F(X11WindowServiceTest, HandsOutFramesInLogicalPixels)
{
    TestClient client({"--title", "Scaled", "--geometry", "200x150+300+300"});
    ASSERT_TRUE(client.waitUntilManaged());
    auto scaled = X11WindowService::create(PixelScale(2.0));
    ASSERT_TRUE(scaled);
    const auto root = xwininfoFrame(client.window());
    ASSERT_TRUE(root);
    const auto info = find(scaled->windows(), client.window());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frame, QRectF(root->x() / 2.0, root->y() / 2.0, root->width() / 2.0, root->height() / 2.0));
    wmctrlActivate(client.window());
    ASSERT_TRUE(waitUntil([&] {
        const auto hit = scaled->windowFrameAt(info->frame.center());
        return hit && hit->handle.id == client.window();
    }));
}

}  // namespace qv::windowkit::test
