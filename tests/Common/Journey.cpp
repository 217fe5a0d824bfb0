#include "Common/Journey.h"

#include <algorithm>
#include <csignal>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include "Common/OwnSystemFolder.h"
#include "Common/PrivateBus.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::test {

Journey::Journey() : m_files(std::make_unique<QFileSystemWatcher>())
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fail(QStringLiteral("a journey runs inside scripts/test-session"));
        return;
    }
    // As root the agent installs the document applications into /opt: the journey's programs get an /opt of its
    // own.
    if (::geteuid() == 0) {
        m_systemFolder = std::make_unique<QTemporaryDir>();
        QString problem;
        if (!useOwnSystemFolder(*m_systemFolder, &problem)) {
            fail(problem);
            return;
        }
    }
    QString problem;
    if (!startPrivateDesktopSessionBus(&problem)) {
        fail(problem);
        return;
    }
    m_bus = AccessibilityBus::open(&problem);
    if (!m_bus) {
        fail(problem);
        return;
    }
    m_display = JourneyDisplay::open(&problem);
    if (!m_display) {
        fail(problem);
        return;
    }
    QObject::connect(m_bus.get(), &AccessibilityBus::event, m_files.get(), [this] { ++m_wakes; });
    QObject::connect(m_display.get(), &JourneyDisplay::event, m_files.get(), [this] { ++m_wakes; });
    QObject::connect(m_files.get(), &QFileSystemWatcher::directoryChanged, m_files.get(), [this] { ++m_wakes; });
    QObject::connect(m_files.get(), &QFileSystemWatcher::fileChanged, m_files.get(), [this] { ++m_wakes; });
    m_busWake = std::make_unique<QTimer>();
    m_busWake->setSingleShot(true);
    m_busWake->setInterval(0);
    QObject::connect(m_busWake.get(), &QTimer::timeout, m_files.get(), [this] { ++m_wakes; });

    m_environment = QProcessEnvironment::systemEnvironment();
    // Qt's bridge asks the session bus for the accessibility bus, which runs already, and registers whatever the
    // desktop's settings say. Qt 6.4 never registers when given the bus in AT_SPI_BUS_ADDRESS: it announces the
    // bus before it listens for the announcement.
    m_environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    m_environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    m_environment.remove(QStringLiteral("QV_TEST_WIDGETS"));
}

Journey::~Journey()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        (void)quit();
    if (::testing::Test::HasFailure() && m_process)
        std::fprintf(stderr, "--- the program's output ---\n%s\n", output().toLocal8Bit().constData());
}

void Journey::fail(const QString& why)
{
    if (m_problem.isEmpty())
        m_problem = why;
}

QString Journey::home() const
{
    return m_folders.root() + QStringLiteral("/home");
}

qint64 Journey::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool Journey::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool Journey::start(const QString& program, const QStringList& arguments)
{
    if (!m_problem.isEmpty())
        return false;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_environment);
    m_process->setWorkingDirectory(home());
    // A file, not a pipe: the program's helpers may outlive it without holding the test's output open.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_folders.root() + QStringLiteral("/program.log"));
    QObject::connect(m_process.get(), &QProcess::finished, m_files.get(), [this] { ++m_wakes; });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(int(kBound.count()))) {
        fail(QStringLiteral("%1 did not start: %2").arg(program, m_process->errorString()));
        return false;
    }
    const qint64 id = m_process->processId();
    const bool registered = waitFor([&] {
        m_application = m_bus->application(id);
        return !m_application.isNull() || !isRunning();
    });
    if (!registered || m_application.isNull()) {
        fail(isRunning() ? QStringLiteral("the program never appeared on the accessibility bus")
                         : QStringLiteral("the program ended at its start:\n") + output());
        return false;
    }
    return true;
}

bool Journey::waitFor(FunctionRef<bool()> condition, std::chrono::milliseconds bound)
{
    const QDeadlineTimer deadline(bound, Qt::PreciseTimer);
    // Only a failing wait meets this: it wakes the event loop for the last look.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    for (;;) {
        const quint64 before = m_wakes;
        const bool expired = deadline.hasExpired();
        if (condition()) {
            // A wait on time in disguise: what it waited for came with none of the events it listens to.
            if (expired)
                ADD_FAILURE() << "the condition held only when the wait's bound passed: no event announced it";
            return true;
        }
        if (expired)
            return false;
        // Something that happened while the condition was read is read again at once.
        while (m_wakes == before && !deadline.hasExpired()) {
            if (!limit.isActive())
                limit.start(std::max<qint64>(1, deadline.remainingTime()));
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
}

Accessible Journey::waitFor(const Accessible& root, FunctionRef<bool(const Accessible&)> matches)
{
    Accessible found;
    (void)waitFor([&] {
        found = root.find(matches);
        return !found.isNull();
    });
    return found;
}

Accessible Journey::waitFor(const Accessible& root, const QString& role, const QString& name)
{
    return waitFor(root, [&](const Accessible& object) { return object.name() == name && object.role() == role; });
}

Accessible Journey::waitForWindow(const QString& title)
{
    Accessible window;
    const bool shown = waitFor([&] {
        window = {};
        for (const Accessible& candidate : m_application.children())
            if (candidate.name() == title)
                window = candidate;
        if (window.isNull() || !window.has(AccessibleState::active))
            return false;
        const QList<quint32> managed = m_display->managedWindows(pid());
        for (const quint32 id : managed)
            m_display->watch(id);
        return !managed.isEmpty();
    });
    return shown ? window : Accessible();
}

Accessible Journey::waitForPanel(const QString& name)
{
    Accessible panel;
    const bool shown = waitFor([&] {
        panel = {};
        for (const Accessible& candidate : m_application.children())
            if (candidate.name() == name && candidate.has(AccessibleState::showing))
                panel = candidate;
        return !panel.isNull();
    });
    return shown ? panel : Accessible();
}

bool Journey::chooseMenuItem(const Accessible& menus, const QStringList& path)
{
    Accessible from = menus;
    for (const QString& name : path) {
        // A closed menu lists its items too, at no place on screen: only a shown one is clicked.
        from = waitFor(from, [&](const Accessible& item) {
            return item.role() == QStringLiteral("menu item") && item.name() == name
                   && item.has(AccessibleState::showing) && !item.extents().isEmpty();
        });
        if (from.isNull())
            return false;
        m_display->click(from.center());
    }
    return true;
}

bool Journey::wakeOnBusSignal(QDBusConnection bus, const QString& interface, const QString& name)
{
    return m_busWake && bus.connect(QString(), QString(), interface, name, m_busWake.get(), SLOT(start()));
}

bool Journey::waitForPath(const QString& path, bool exists)
{
    return waitFor([&] {
        // The nearest folder that exists is watched: the one that will hold the path, or the path's own.
        QFileInfo folder(QFileInfo(path).absolutePath());
        while (!folder.exists() && !folder.isRoot())
            folder = QFileInfo(folder.absolutePath());
        m_files->addPath(folder.absoluteFilePath());
        return QFileInfo::exists(path) == exists;
    });
}

int Journey::quit()
{
    if (!m_process)
        return -1;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGTERM);
        if (!waitFor([&] { return m_process->state() == QProcess::NotRunning; })) {
            ADD_FAILURE() << "the program did not end on SIGTERM";
            m_process->kill();
            m_process->waitForFinished(int(kBound.count()));
            return -1;
        }
    }
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString Journey::output() const
{
    QFile log(m_folders.root() + QStringLiteral("/program.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll());
}

std::string Journey::describe() const
{
    QString text;
    if (isRunning())
        text += QStringLiteral("--- the program's windows ---\n") + m_application.describe();
    const QString out = output();
    text += QStringLiteral("--- the program's output ---\n") + out.right(4000);
    return text.toStdString();
}

}  // namespace qv::test
