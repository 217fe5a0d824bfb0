// The module as `qvctl dock live` builds it, on the test session's display: a fake taskbar read as the Dock,
// qv-testwin windows as applications, the pointer moved and clicked with xdotool.
#include <xcb/res.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "../WindowKitX11/X11TestSupport.h"
#include "Common/DisplayTools.h"
#include "Common/WaitUntil.h"
#include "DockPreview/DockPanelPlacement.h"
#include "PlatformX11/XcbConnection.h"
#include "QvTestPaths.h"
#include "WindowKitX11/EwmhDockReader.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::dockpreview {
namespace {

using windowkit::test::TestClient;

/// The bound of a wait on the module, the display or a program: only a failing test waits it out. A loaded two-core
/// machine running several display suites takes many seconds for one opening now and then, and this test makes 210.
constexpr int kLiveWaitMs = 60'000;
/// How long an idle thread of the module's shared Qt pool lives: well beyond the time between two openings, so
/// that the pool keeps its threads through the loop as it would with Qt's 30 s, and ends them soon after.
constexpr int kIdleThreadExpiryMs = 2'000;
/// The bound of the wait for those threads to end.
constexpr int kPoolIdleWaitMs = 45'000;

/// Runs the event loop until `done` holds, woken by the module's output and the display's replies; false after `ms`.
/// QTest::qWaitFor slept 10 ms between looks, and the openings below wait five times each.
bool waitOn(FunctionRef<bool()> done, int ms)
{
    return qv::test::waitUntil(done, std::chrono::milliseconds(ms));
}

using qv::test::run;
using qv::test::windowInfo;
using qv::test::xdotool;

/// The listener sees input only, and a warp is none: the pointer is warped beside the point and moved onto it by
/// one pixel, which no acceleration changes.
bool pointTo(QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x() - 1), QString::number(at.y()),
                    QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"),
                    QStringLiteral("0")});
}

/// Clicks at `at` after a warp there, so the module sees the press and no motion before it.
bool clickAt(QPoint at, int repeat = 1)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(repeat), QStringLiteral("1")});
}

QRect rectOf(const QJsonValue& array)
{
    const QJsonArray a = array.toArray();
    return QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
}

QRectF rectFOf(const QJsonValue& object)
{
    const QJsonObject o = object.toObject();
    return QRectF(o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble(),
                  o.value(QLatin1String("width")).toDouble(), o.value(QLatin1String("height")).toDouble());
}

/// The share of the pixels of `area` on the display within a small distance of `colour`.
double shareOf(QRgb colour, const QRect& area)
{
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    qint64 matching = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) < 16 && std::abs(qGreen(p) - qGreen(colour)) < 16
                && std::abs(qBlue(p) - qBlue(colour)) < 16)
                ++matching;
        }
    return double(matching) / double(qMax(1, image.width() * image.height()));
}

/// Windows and pixmaps the server holds for every connection of process `pid` (X-Resource).
std::optional<std::pair<quint32, quint32>> xResources(qint32 pid)
{
    auto opened = platform::XcbConnection::open();
    if (!opened)
        return std::nullopt;
    platform::XcbConnection& c = **opened;
    // Patient as the other waits on the display: a loaded machine answers late now and then.
    c.setWaitBound(std::chrono::milliseconds(kLiveWaitMs));
    const auto deadline = [] {
        return platform::XcbConnection::Deadline::fromNow(std::chrono::milliseconds(kLiveWaitMs));
    };
    if (!c.extension(&xcb_res_id, deadline()))
        return std::nullopt;
    xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto ids = c.reply<xcb_res_query_client_ids_reply_t>(xcb_res_query_client_ids(c.raw(), 1, &all), deadline());
    if (!ids)
        return std::nullopt;
    QList<quint32> bases;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (xcb_res_client_id_value_value_length(it.data) == 1
            && qint32(*xcb_res_client_id_value_value(it.data)) == pid)
            bases.append(it.data->spec.client);
    }
    if (bases.isEmpty())
        return std::nullopt;
    const auto atoms = c.internAtoms(std::array<const char*, 2>{"WINDOW", "PIXMAP"}, deadline());
    std::pair<quint32, quint32> counts{0, 0};
    for (quint32 base : bases) {
        auto resources =
            c.reply<xcb_res_query_client_resources_reply_t>(xcb_res_query_client_resources(c.raw(), base), deadline());
        if (!resources)
            return std::nullopt;
        for (auto it = xcb_res_query_client_resources_types_iterator(resources.get()); it.rem; xcb_res_type_next(&it)) {
            if (it.data->resource_type == atoms.value(0))
                counts.first += it.data->count;
            else if (it.data->resource_type == atoms.value(1))
                counts.second += it.data->count;
        }
    }
    return counts;
}

/// The names of a process's threads, for a message.
std::string threadNames(qint32 pid)
{
    QStringList names;
    for (const QString& task :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/%1/task/%2/comm").arg(pid).arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll()).trimmed());
    }
    names.sort();
    return names.join(u',').toStdString();
}

int threadCount(qint32 pid)
{
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

/// What `pointTo`, `xdotool key Escape` and xwininfo do, over one connection of the test's own: the openings,
/// hundreds of them in a row, start no program for each pointer move, each Escape and each look at the panel.
class DirectDisplay final {
public:
    struct WindowState {
        bool viewable = false;
        bool overrideRedirect = false;
        /// Root pixels, its border included, as xwininfo's absolute corner and size give it.
        QRect rootFrame;
    };

    bool open()
    {
        auto opened = platform::XcbConnection::open();
        if (!opened)
            return false;
        m_c = std::move(*opened);
        // A connection gives up on a reply after a tenth of a second, the window thread's bound: on a loaded machine
        // a round trip takes longer now and then, and a missed reply would read as a failed move or a gone window.
        m_c->setWaitBound(std::chrono::milliseconds(kLiveWaitMs));
        return m_c->extension(&xcb_test_id, deadline()) != nullptr;
    }

    /// As `pointTo`: the pointer warped beside `at` and moved onto it by one pixel of XTest motion.
    bool pointTo(QPoint at)
    {
        xcb_warp_pointer(m_c->raw(), XCB_NONE, m_c->root(), 0, 0, 0, 0, qint16(at.x() - 1), qint16(at.y()));
        xcb_test_fake_input(m_c->raw(), XCB_MOTION_NOTIFY, 1 /* relative */, XCB_CURRENT_TIME, XCB_NONE, 1, 0, 0);
        return m_c->sync(deadline());
    }

    /// As `xdotool key Escape`: the key pressed and released through XTest.
    bool escape()
    {
        if (!m_escape) {
            constexpr xcb_keysym_t kEscape = 0xff1b;
            const xcb_setup_t* setup = xcb_get_setup(m_c->raw());
            const int count = setup->max_keycode - setup->min_keycode + 1;
            const auto mapping = m_c->reply<xcb_get_keyboard_mapping_reply_t>(
                xcb_get_keyboard_mapping(m_c->raw(), setup->min_keycode, quint8(count)), deadline());
            if (!mapping || mapping->keysyms_per_keycode == 0)
                return false;
            const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
            for (int key = 0; key < count && !m_escape; ++key)
                if (symbols[key * mapping->keysyms_per_keycode] == kEscape)
                    m_escape = quint8(setup->min_keycode + key);
            if (!m_escape)
                return false;
        }
        xcb_test_fake_input(m_c->raw(), XCB_KEY_PRESS, *m_escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_c->raw(), XCB_KEY_RELEASE, *m_escape, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        return m_c->sync(deadline());
    }

    /// None once the window is gone.
    std::optional<WindowState> state(quint32 window)
    {
        xcb_connection_t* c = m_c->raw();
        const auto attributesAsked = xcb_get_window_attributes(c, window);
        const auto geometryAsked = xcb_get_geometry(c, window);
        const auto attributes = m_c->reply<xcb_get_window_attributes_reply_t>(attributesAsked, deadline());
        const auto geometry = m_c->reply<xcb_get_geometry_reply_t>(geometryAsked, deadline());
        if (!attributes || !geometry)
            return std::nullopt;
        const qint16 border = qint16(-geometry->border_width);
        const auto corner = m_c->reply<xcb_translate_coordinates_reply_t>(
            xcb_translate_coordinates(c, window, m_c->root(), border, border), deadline());
        if (!corner)
            return std::nullopt;
        return WindowState{attributes->map_state == XCB_MAP_STATE_VIEWABLE, attributes->override_redirect != 0,
                           QRect(corner->dst_x, corner->dst_y, geometry->width, geometry->height)};
    }

private:
    /// Replies come at once from a display no one else blocks; the bound is for a machine under load.
    static platform::XcbConnection::Deadline deadline()
    {
        return platform::XcbConnection::Deadline::fromNow(std::chrono::milliseconds(kLiveWaitMs));
    }

    std::unique_ptr<platform::XcbConnection> m_c;
    std::optional<quint8> m_escape;
};

/// A `qvctl dock live` process and the lines it printed, read as they come.
class Live final {
public:
    explicit Live(const QString& settings)
    {
        m_process.start(QVCTL_PATH,
                        {QStringLiteral("dock"), QStringLiteral("live"), QStringLiteral("--settings"), settings,
                         QStringLiteral("--idle-thread-expiry"), QString::number(kIdleThreadExpiryMs)});
    }
    ~Live()
    {
        m_process.kill();
        m_process.waitForFinished(kLiveWaitMs);
    }
    qint32 pid() const { return qint32(m_process.processId()); }
    bool waitUntilRunning()
    {
        return waitOn(
                   [&] {
                       m_err += m_process.readAllStandardError();
                       return m_err.contains("running") || m_process.state() == QProcess::NotRunning;
                   },
                   kLiveWaitMs)
               && m_err.contains("running");
    }
    QByteArray err() const { return m_err; }
    /// Whether the module's listener selects raw key presses, as it last reported: Escape is heard only then.
    bool keysSelected()
    {
        m_err += m_process.readAllStandardError();
        return m_err.lastIndexOf("keys on\n") > m_err.lastIndexOf("keys off\n");
    }
    /// Where the next wait starts looking.
    qsizetype mark()
    {
        read();
        return m_lines.size();
    }
    /// The first line after `from` that is `text` or an object holding `key`; none after the bound.
    std::optional<QJsonValue> waitFor(const QString& key, qsizetype from)
    {
        std::optional<QJsonValue> found;
        (void)waitOn(
            [&] {
                read();
                for (qsizetype i = from; i < m_lines.size(); ++i) {
                    const QJsonValue& line = m_lines[i];
                    if (line.toString() == key || line.toObject().contains(key)) {
                        found = line.isObject() ? line.toObject().value(key) : line;
                        return true;
                    }
                }
                return false;
            },
            kLiveWaitMs);
        return found;
    }
    bool saw(const QString& key, qsizetype from)
    {
        read();
        for (qsizetype i = from; i < m_lines.size(); ++i)
            if (m_lines[i].toString() == key || m_lines[i].toObject().contains(key))
                return true;
        return false;
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson("[" + line + "]");
            m_lines.append(doc.array().at(0));
        }
    }

    QProcess m_process;
    QByteArray m_err;
    QByteArray m_pending;
    QList<QJsonValue> m_lines;
};

/// The fake taskbar along the bottom, with one icon per application.
class FakeDock final {
public:
    static constexpr QRect frame{420, 840, 600, 60};

    explicit FakeDock(const QStringList& icons)
    {
        QStringList args{QStringLiteral("--geometry"), QStringLiteral("600x60+420+840"), QStringLiteral("--edge"),
                         QStringLiteral("bottom")};
        for (const QString& icon : icons)
            args << QStringLiteral("--icon") << icon;
        m_process.start(qv::test::buildPath(u"tools/qv-fakedock/qv-fakedock"), args);
    }
    ~FakeDock()
    {
        m_process.kill();
        m_process.waitForFinished(kLiveWaitMs);
    }
    bool waitUntilReady()
    {
        return waitOn(
                   [&] {
                       m_out += m_process.readAllStandardOutput();
                       return m_out.contains("ready") || m_process.state() == QProcess::NotRunning;
                   },
                   kLiveWaitMs)
               && m_out.contains("ready");
    }
    QByteArray err() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

/// Icon rectangles relative to the dock; their centres in root pixels.
constexpr QRect kAlphaIcon{20, 2, 56, 56};
constexpr QRect kBetaIcon{90, 2, 56, 56};
constexpr QRect kGammaIcon{160, 2, 56, 56};

QPoint onRoot(const QRect& icon)
{
    return FakeDock::frame.topLeft() + icon.center();
}

QString iconArgument(const QString& title, const QRect& r)
{
    return QStringLiteral("%1=%2,%3,%4,%5").arg(title).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

/// Far from the dock and from every window the tests make.
constexpr QPoint kAway{1300, 150};

class DockPreviewLiveTest : public windowkit::test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs inside scripts/test-session";
        ASSERT_TRUE(display.open()) << "the session's display";
        // Out of every later path: the pointer rests away from the dock.
        ASSERT_TRUE(pointTo(kAway));
        alpha = std::make_unique<TestClient>(QStringList{
            QStringLiteral("--class"), QStringLiteral("alpha"), QStringLiteral("--title"), QStringLiteral("alpha"),
            QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--fill"), QStringLiteral("ff0000"),
            QStringLiteral("--geometry"), QStringLiteral("300x200+40+40"), QStringLiteral("--log-events")});
        beta = std::make_unique<TestClient>(QStringList{
            QStringLiteral("--class"), QStringLiteral("beta"), QStringLiteral("--title"), QStringLiteral("beta"),
            QStringLiteral("--fill"), QStringLiteral("00ff00"), QStringLiteral("--geometry"),
            QStringLiteral("300x200+400+40"), QStringLiteral("--log-events")});
        gamma = std::make_unique<TestClient>(
            QStringList{QStringLiteral("--class"), QStringLiteral("gamma"), QStringLiteral("--title"),
                        QStringLiteral("gamma"), QStringLiteral("--type"), QStringLiteral("dialog"),
                        QStringLiteral("--geometry"), QStringLiteral("200x100+800+40")});
        ASSERT_TRUE(alpha->waitUntilManaged(2));
        ASSERT_TRUE(beta->waitUntilManaged());
        ASSERT_TRUE(gamma->waitUntilManaged());
        dock = std::make_unique<FakeDock>(QStringList{
            iconArgument(QStringLiteral("alpha 1"), kAlphaIcon), iconArgument(QStringLiteral("alpha 2"), kAlphaIcon),
            iconArgument(QStringLiteral("beta"), kBetaIcon), iconArgument(QStringLiteral("gamma"), kGammaIcon)});
        ASSERT_TRUE(dock->waitUntilReady()) << dock->err().toStdString();
        live = std::make_unique<Live>(QStringLiteral(R"({"openDwell":0.1,"thumbnailActions":["close"]})"));
        ASSERT_TRUE(live->waitUntilRunning()) << live->err().toStdString();
    }

    void TearDown() override
    {
        live.reset();
        dock.reset();
        gamma.reset();
        beta.reset();
        alpha.reset();
        X11Test::TearDown();
    }

    /// The panel's window: a viewable override-redirect window of the module's process at `rootFrame`. The module
    /// shows its panel in one window: the one found last is looked at first, and the process's windows are searched
    /// (xdotool walks every window of the display) only when it is not that one.
    std::optional<quint32> panelWindow(const QRect& rootFrame)
    {
        const auto isPanel = [&](quint32 window) {
            const auto state = display.state(window);
            return state && state->viewable && state->rootFrame == rootFrame && state->overrideRedirect;
        };
        if (lastPanelWindow && isPanel(*lastPanelWindow))
            return lastPanelWindow;
        const QString found = run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(live->pid())})
                                  .value_or(QString());
        for (const QString& line : found.split(u'\n', Qt::SkipEmptyParts)) {
            const quint32 window = line.toUInt();
            if (isPanel(window)) {
                lastPanelWindow = window;
                return window;
            }
        }
        return std::nullopt;
    }

    struct Shown {
        QRectF frame;
        QRect rootFrame;
        QStringList titles;
        quint32 window = 0;
    };

    /// Rests on `icon` from away and waits for the presentation, its mapped window and the watch for Escape. The
    /// watch of an earlier panel is gone first, so that the selection seen is this panel's.
    std::optional<Shown> open(const QRect& icon)
    {
        if (!waitOn([&] { return !live->keysSelected(); }, kLiveWaitMs))
            return std::nullopt;
        const qsizetype from = live->mark();
        if (!display.pointTo(onRoot(icon)))
            return std::nullopt;
        const auto presented = live->waitFor(QStringLiteral("presented"), from);
        if (!presented)
            return std::nullopt;
        Shown shown;
        shown.frame = rectFOf(presented->toObject().value(QLatin1String("frame")));
        shown.rootFrame = rectOf(presented->toObject().value(QLatin1String("rootFrame")));
        for (const QJsonValue& t : presented->toObject().value(QLatin1String("titles")).toArray())
            shown.titles.append(t.toString());
        std::optional<quint32> window;
        (void)waitOn([&] { return (window = panelWindow(shown.rootFrame)).has_value(); }, kLiveWaitMs);
        if (!window)
            return std::nullopt;
        shown.window = *window;
        // The listener selects the keys on its own thread: an Escape pressed before the server holds that selection
        // reaches no one, and xdotool presses faster than anybody could.
        if (!waitOn([&] { return live->keysSelected(); }, kLiveWaitMs))
            return std::nullopt;
        return shown;
    }

    bool waitUntilUnmapped(quint32 window)
    {
        return waitOn(
            [&] {
                const auto state = display.state(window);
                return !state || !state->viewable;
            },
            kLiveWaitMs);
    }

    std::unique_ptr<TestClient> alpha;
    std::unique_ptr<TestClient> beta;
    std::unique_ptr<TestClient> gamma;
    std::unique_ptr<FakeDock> dock;
    std::unique_ptr<Live> live;
    DirectDisplay display;
    std::optional<quint32> lastPanelWindow;
};

TEST_F(DockPreviewLiveTest, RestingOnAnIconShowsItsWindowsBesideItAndMovingAwayHidesThem)
{
    const auto shown = open(kAlphaIcon);
    ASSERT_TRUE(shown);
    QStringList titles = shown->titles;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("alpha 1"), QStringLiteral("alpha 2")}));

    // Where the placement puts a panel of this size for what the reader sees now.
    windowkit::EwmhDockReader reader(service());
    const auto snapshot = reader.snapshot();
    ASSERT_TRUE(snapshot);
    const auto icon = std::find_if(snapshot->icons().cbegin(), snapshot->icons().cend(),
                                   [](const windowkit::DockIcon& i) { return i.appName.contains(u"alpha"); });
    ASSERT_NE(icon, snapshot->icons().cend());
    EXPECT_EQ(shown->frame, DockPanelPlacement::frame(*icon, shown->frame.size(), *snapshot,
                                                      DockPanelPlacement::gap(*snapshot, std::nullopt),
                                                      DockPanelPlacement::maxPanelHeight(*snapshot)));
    EXPECT_FALSE(shown->rootFrame.intersects(FakeDock::frame));

    // Both cells show the windows' red; nothing of the other application's green.
    EXPECT_TRUE(waitOn([&] { return shareOf(qRgb(255, 0, 0), shown->rootFrame) > 0.2; }, kLiveWaitMs));
    EXPECT_EQ(shareOf(qRgb(0, 255, 0), shown->rootFrame), 0);

    // The screenshot is kept with the build: the panel above the dock.
    const QString folder = qv::test::buildPath(u"test-artifacts");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/dock-preview-live.png");
    QFile::remove(path);
    const QRect area = shown->rootFrame.united(FakeDock::frame).adjusted(-10, -10, 10, 10);
    ASSERT_TRUE(
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path));
    EXPECT_EQ(QImage(path).size(), area.size());

    const qsizetype from = live->mark();
    ASSERT_TRUE(pointTo(kAway));
    EXPECT_TRUE(live->waitFor(QStringLiteral("closed"), from));
    EXPECT_TRUE(waitUntilUnmapped(shown->window));
}

TEST_F(DockPreviewLiveTest, ClosingByCellEscapeAndAClickElsewhere)
{
    // A click on a cell brings its window forward.
    auto shown = open(kAlphaIcon);
    ASSERT_TRUE(shown);
    const QString firstTitle = shown->titles.value(0);
    const quint32 first = firstTitle == QStringLiteral("alpha 1") ? alpha->windows()[0] : alpha->windows()[1];
    qsizetype from = live->mark();
    // Across the gap into the panel: it stays open.
    ASSERT_TRUE(pointTo(shown->rootFrame.center()));
    const QPoint firstCell(shown->rootFrame.x() + shown->rootFrame.width() / 4, shown->rootFrame.center().y());
    ASSERT_TRUE(clickAt(firstCell));
    const auto clicked = live->waitFor(QStringLiteral("clicked"), from);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(quint32(clicked->toInteger()), first);
    EXPECT_TRUE(waitUntilUnmapped(shown->window));
    EXPECT_TRUE(waitOn([&] { return windowkit::test::xdotoolActiveWindow() == first; }, kLiveWaitMs));

    // Escape closes it and still reaches the focused window.
    ASSERT_TRUE(pointTo(kAway));
    shown = open(kAlphaIcon);
    ASSERT_TRUE(shown);
    from = live->mark();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(live->waitFor(QStringLiteral("closed"), from));
    EXPECT_TRUE(waitUntilUnmapped(shown->window));
    EXPECT_TRUE(alpha->waitForLine(QStringLiteral("key 0x%1 Escape").arg(first, 0, 16)));

    // A click elsewhere closes it.
    ASSERT_TRUE(pointTo(kAway));
    shown = open(kBetaIcon);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->titles, QStringList{QStringLiteral("beta")});
    from = live->mark();
    ASSERT_TRUE(clickAt(QPoint(1300, 600)));
    EXPECT_TRUE(live->waitFor(QStringLiteral("closed"), from));
    EXPECT_TRUE(waitUntilUnmapped(shown->window));
}

TEST_F(DockPreviewLiveTest, AnApplicationWithOnlyADialogShowsNothing)
{
    const qsizetype from = live->mark();
    ASSERT_TRUE(pointTo(onRoot(kGammaIcon)));
    const auto refused = live->waitFor(QStringLiteral("refused"), from);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->toObject().value(QLatin1String("appName")).toString().contains(u"gamma"));
    // Moving on the icon asks nothing more; leaving and coming back asks again.
    const qsizetype refusedAt = live->mark();
    ASSERT_TRUE(xdotool(
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("2"), QStringLiteral("1")}));
    ASSERT_TRUE(pointTo(kAway));
    ASSERT_TRUE(pointTo(onRoot(kGammaIcon)));
    EXPECT_TRUE(live->waitFor(QStringLiteral("refused"), refusedAt));
    EXPECT_FALSE(live->saw(QStringLiteral("presented"), from));
}

TEST_F(DockPreviewLiveTest, ADoubleClickOnTheFrontApplicationsIconMinimisesItsWindows)
{
    const QList<quint32> windows = alpha->windows();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(windows[0])}));
    ASSERT_TRUE(waitOn([&] { return windowkit::test::xdotoolActiveWindow() == windows[0]; }, kLiveWaitMs));
    const qsizetype from = live->mark();
    ASSERT_TRUE(clickAt(onRoot(kAlphaIcon), 2));
    const auto minimized = live->waitFor(QStringLiteral("minimizedAll"), from);
    ASSERT_TRUE(minimized);
    QList<quint32> numbers;
    for (const QJsonValue& n : minimized->toObject().value(QLatin1String("windows")).toArray())
        numbers.append(quint32(n.toInteger()));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, windows);
    for (const quint32 window : windows)
        EXPECT_TRUE(waitOn(
            [&] {
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")})
                    .value_or(QString())
                    .contains(QStringLiteral("_NET_WM_STATE_HIDDEN"));
            },
            kLiveWaitMs))
            << window;
    EXPECT_FALSE(live->saw(QStringLiteral("presented"), from));
}

TEST_F(DockPreviewLiveTest, TheCloseButtonOfACellAsksItsWindowToClose)
{
    const auto shown = open(kAlphaIcon);
    ASSERT_TRUE(shown);
    const quint32 first =
        shown->titles.value(0) == QStringLiteral("alpha 1") ? alpha->windows()[0] : alpha->windows()[1];
    // The first cell lies 8 pixels in from the panel's corner, 180 wide; its one button 6 in from the cell's
    // top-right corner, 16 square.
    const QPoint button = shown->rootFrame.topLeft() + QPoint(8 + 180 - 6 - 8, 8 + 6 + 8);
    const qsizetype from = live->mark();
    ASSERT_TRUE(pointTo(button));
    ASSERT_TRUE(clickAt(button));
    const auto action = live->waitFor(QStringLiteral("action"), from);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->toObject().value(QLatin1String("action")).toString(), QStringLiteral("close"));
    EXPECT_EQ(quint32(action->toObject().value(QLatin1String("window")).toInteger()), first);
    EXPECT_TRUE(alpha->waitForLine(QStringLiteral("delete-window 0x%1").arg(first, 0, 16)));
}

TEST_F(DockPreviewLiveTest, RepeatedOpeningsLeaveNoResourcesBehind)
{
    // The count starts after a few openings, so that what is made once per process exists before it, and the
    // module's thread pool has grown to what openings one after another keep busy.
    constexpr int kWarmUp = 10;
    constexpr int kCounted = 200;
    std::optional<Shown> shown;
    std::optional<std::pair<quint32, quint32>> before;
    int threadsBefore = 0;
    std::string namesBefore;
    for (int i = -kWarmUp; i < kCounted; ++i) {
        if (i == 0) {
            ASSERT_TRUE(waitUntilUnmapped(shown->window));
            before = xResources(live->pid());
            ASSERT_TRUE(before);
            threadsBefore = threadCount(live->pid());
            namesBefore = threadNames(live->pid());
        }
        shown = open(i % 2 ? kBetaIcon : kAlphaIcon);
        ASSERT_TRUE(shown) << i;
        const qsizetype from = live->mark();
        ASSERT_TRUE(display.escape());
        ASSERT_TRUE(live->waitFor(QStringLiteral("closed"), from)) << i;
        ASSERT_TRUE(display.pointTo(kAway));
    }
    ASSERT_TRUE(waitUntilUnmapped(shown->window));
    // Idle threads of the shared pool end kIdleThreadExpiryMs after their last job: a pool that grew after the first
    // openings comes back to what it was, or below when one of their threads has ended meanwhile.
    std::optional<std::pair<quint32, quint32>> after;
    const bool settled = waitOn(
        [&] {
            after = xResources(live->pid());
            return after == before && threadCount(live->pid()) <= threadsBefore;
        },
        kPoolIdleWaitMs);
    ASSERT_TRUE(after);
    EXPECT_TRUE(settled);
    EXPECT_EQ(after->first, before->first) << "windows";
    EXPECT_EQ(after->second, before->second) << "pixmaps";
    EXPECT_LE(threadCount(live->pid()), threadsBefore) << namesBefore << " / " << threadNames(live->pid());
}

}  // namespace
}  // namespace qv::dockpreview
