#include "X11TestSupport.h"

#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <QDebug>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "Common/SessionDisplay.h"
#include "PlatformX11/PixelScale.h"
#include "QvTestPaths.h"
#include "WindowKitX11/WindowDetailsReader.h"
#include "WindowKitX11/X11WindowConnection.h"
#include "WindowKitX11/X11WindowService.h"

namespace qv::windowkit::test {

namespace {

QString testwinPath()
{
    return qv::test::buildPath(u"tools/qv-testwin/qv-testwin");
}

/// A connection of the tests' own, for checks the service under test should not answer for itself. A loaded server
/// may answer its set-up late: its atoms are awaited, from the event loop, before it is used.
X11WindowConnection* checkConnection()
{
    static std::unique_ptr<X11WindowConnection> connection = [] {
        std::unique_ptr<X11WindowConnection> opened = X11WindowConnection::open();
        if (opened)
            waitUntil([&opened] { return opened->isComplete() || opened->hasError(); });
        return opened;
    }();
    return connection.get();
}

std::optional<quint32> parseWindowId(const QString& text)
{
    bool ok = false;
    const quint32 id = text.toUInt(&ok, 0);
    return ok ? std::optional(id) : std::nullopt;
}

/// What the server says of the window manager and of `windows`, for a wait that ended without them managed: whether
/// the manager's check window is still there, and each window's map state, override-redirect flag and parent (the
/// root until a manager reparents it into its frame).
QString describeManagement(const QList<quint32>& windows)
{
    const auto field = [](const QString& text, const QString& name) {
        const auto match = QRegularExpression(name + QStringLiteral(":\\s*(.*)")).match(text);
        return match.hasMatch() ? match.captured(1).trimmed() : QStringLiteral("?");
    };
    const QString check =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const auto checkWindow = QRegularExpression(QStringLiteral("window id # (0x[0-9a-f]+)")).match(check);
    QString text = QStringLiteral("window manager: %1")
                       .arg(checkWindow.hasMatch() ? checkWindow.captured(1) : QStringLiteral("none"));
    if (checkWindow.hasMatch()) {
        const QString name = run(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"), checkWindow.captured(1), QStringLiteral("_NET_WM_NAME")});
        text += name.contains(u'=') ? QStringLiteral(" (%1)").arg(name.section(u'=', 1).trimmed())
                                    : QStringLiteral(" (its check window is gone)");
    }
    for (const quint32 window : windows) {
        const QString id = QStringLiteral("0x%1").arg(window, 0, 16);
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const QString tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), id});
        text += QStringLiteral("; %1: %2, override-redirect %3, parent %4")
                    .arg(id, field(info, QStringLiteral("Map State")),
                         field(info, QStringLiteral("Override Redirect State")),
                         field(tree, QStringLiteral("Parent window id")));
    }
    return text;
}

}  // namespace

bool waitUntil(qv::FunctionRef<bool()> condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<WindowInfo> find(const QList<WindowInfo>& listing, quint32 window)
{
    for (const WindowInfo& info : listing) {
        if (info.handle.id == window)
            return info;
    }
    return std::nullopt;
}

std::optional<QRect> xwininfoFrame(quint32 window)
{
    const QString tree =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(window)});
    const auto parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(tree);
    if (!parent.hasMatch())
        return std::nullopt;
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-frame"), QStringLiteral("-id"), parent.captured(1)});
    auto field = [&info](const QString& name) -> std::optional<int> {
        const auto match = QRegularExpression(name + QStringLiteral(":\\s+(-?\\d+)")).match(info);
        return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field(QStringLiteral("Absolute upper-left X"));
    const auto y = field(QStringLiteral("Absolute upper-left Y"));
    const auto w = field(QStringLiteral("Width"));
    const auto h = field(QStringLiteral("Height"));
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

QList<quint32> xpropStacking()
{
    const QString text =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint32> windows;
    const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
    for (auto it = id.globalMatch(text); it.hasNext();)
        windows.append(it.next().captured(0).toUInt(nullptr, 16));
    return windows;
}

std::optional<quint32> xdotoolActiveWindow()
{
    return parseWindowId(run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed());
}

TestClient::TestClient(const QStringList& arguments, const QStringList& wrapper)
    : m_process(std::make_unique<QProcess>())
{
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] { readOutput(); });
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    if (wrapper.isEmpty())
        m_process->start(testwinPath(), arguments);
    else
        m_process->start(wrapper.first(), wrapper.mid(1) + QStringList{testwinPath()} + arguments);
    m_process->waitForStarted(kWaitMs);
    m_pid = static_cast<qint32>(m_process->processId());
}

TestClient::~TestClient()
{
    kill();
}

void TestClient::kill()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(kWaitMs);
    }
    waitUntilUnmanaged(m_windows);
}

void waitUntilUnmanaged(const QList<quint32>& windows)
{
    X11WindowConnection* connection = checkConnection();
    if (!connection || windows.isEmpty())
        return;
    // A list that came late says nothing: the windows may well be listed still.
    waitUntil([&windows, connection] {
        const auto clients = WindowDetailsReader::cardinals(*connection, connection->root(),
                                                            connection->atom(X11Atom::NetClientList), 65536);
        return clients && std::none_of(windows.cbegin(), windows.cend(), [&clients](quint32 w) {
                   return clients->contains(w);
               });
    });
}

OwnWindow::OwnWindow() : m_connection(X11WindowConnection::open())
{
    xcb_connection_t* c = m_connection->raw();
    m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, m_connection->root(), 40, 620, 160, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray title("Own window");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(title.size()), title.constData());
    xcb_map_window(c, m_window);
    xcb_flush(c);
}

OwnWindow::~OwnWindow() = default;

qint32 TestClient::pid() const
{
    return m_pid;
}

void TestClient::readOutput()
{
    m_pending += m_process->readAllStandardOutput();
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        m_lines.append(line);
        if (line.startsWith(QLatin1String("window "))) {
            if (const auto id = parseWindowId(line.mid(7)))
                m_windows.append(*id);
        }
    }
}

bool TestClient::waitUntilManaged(int count)
{
    X11WindowConnection* connection = checkConnection();
    if (!connection)
        return false;
    // What is still missing, said when the wait ends without it: a rare stall here has been the window manager's or
    // the client's, and only this tells which.
    QString missing;
    const bool managed = waitUntil([this, count, connection, &missing] {
        if (m_windows.size() < count) {
            missing = QStringLiteral("%1 of %2 windows made").arg(m_windows.size()).arg(count);
            return false;
        }
        const auto clients = WindowDetailsReader::cardinals(*connection, connection->root(),
                                                            connection->atom(X11Atom::NetClientList), 65536);
        if (!clients) {
            missing = QStringLiteral("no client list");
            return false;
        }
        for (const quint32 window : std::as_const(m_windows)) {
            const QString id = QStringLiteral("0x%1").arg(window, 0, 16);
            if (!hasLine(QStringLiteral("mapped ") + id)) {
                missing = QStringLiteral("%1 not mapped by its client").arg(id);
                return false;
            }
            if (!clients->contains(window)) {
                missing = QStringLiteral("%1 not in the window manager's client list").arg(id);
                return false;
            }
            if (!WindowDetailsReader::cardinals(*connection, window, connection->atom(X11Atom::NetFrameExtents), 4)) {
                missing = QStringLiteral("%1 without frame extents").arg(id);
                return false;
            }
        }
        return true;
    });
    if (!managed)
        qWarning().noquote() << QStringLiteral("not managed: %1; client said: %2; %3")
                                    .arg(missing, m_lines.join(u'|'), describeManagement(m_windows));
    return managed;
}

bool TestClient::waitForLine(const QString& line)
{
    return waitUntil([this, &line] { return hasLine(line); });
}

bool TestClient::waitForExit()
{
    return waitUntil([this] { return m_process->state() == QProcess::NotRunning; });
}

bool TestClient::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

bool TestClient::wasKilledBySignal() const
{
    return m_process->state() == QProcess::NotRunning && m_process->exitStatus() == QProcess::CrashExit;
}

void X11Test::SetUp()
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    m_service = X11WindowService::create(PixelScale(1.0));
    ASSERT_TRUE(m_service) << "no connection to " << qPrintable(qEnvironmentVariable("DISPLAY"));
    // A loaded server may answer the set-up (atoms, X-Resource) late: the service takes those answers from the
    // event loop, and the tests start from a complete connection.
    ASSERT_TRUE(waitUntil([this] { return m_service->connection().isComplete(); })) << "the set-up was never answered";
    ASSERT_TRUE(waitUntil([this] { return m_service->isTrusted(); })) << "no EWMH window manager";
    ASSERT_TRUE(m_service->connection().hasClientIds()) << "the server offers no X-Resource 1.2";
}

void X11Test::TearDown()
{
    m_service.reset();
}

}  // namespace qv::windowkit::test
