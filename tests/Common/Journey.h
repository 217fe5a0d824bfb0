#pragma once

// A journey: one test that drives a whole built program as a user does, inside scripts/test-session. The program
// runs with private folders and a private session bus; the test reads its widgets through the accessibility bus
// (AT-SPI), acts through XTest on its own X connection, and waits on the event it needs (an accessibility event, a
// window property, a file appearing), never on time.
//
//   qv::test::Journey journey;
//   ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {folder})) << journey.problem();
//   const qv::test::Accessible window = journey.waitForWindow("Documents");
//   journey.display().click(journey.waitFor(window, "tree item", "Trash").center());
//   ASSERT_TRUE(journey.waitFor([&] { return window.name() == "Trash"; })) << journey.describe();
//
// Qt's bridge publishes no object name: widgets are found by accessible name and role.

#include <chrono>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include "Common/JourneyAccessible.h"
#include "Common/JourneyDisplay.h"
#include "Common/PrivateFolders.h"

namespace qv::test {

class Journey final {
public:
    /// Bound of every wait: it only limits how long a failing journey waits.
    static constexpr std::chrono::milliseconds kBound{60000};

    /// Private folders (in this process's environment, so that the program and the buses inherit them), a private
    /// session bus with its accessibility bus, and the test's X connection. `problem()` says what failed.
    Journey();
    /// Ends the program (`quit`); on a failed test, prints the program's output.
    ~Journey();
    Journey(const Journey&) = delete;
    Journey& operator=(const Journey&) = delete;

    /// Empty while everything works; else what failed first.
    QString problem() const { return m_problem; }
    const PrivateFolders& folders() const { return m_folders; }
    /// The home folder of the program.
    QString home() const;
    /// The program's environment; change it before `start`.
    QProcessEnvironment& environment() { return m_environment; }

    /// Starts the program in the home folder and waits until its application is on the accessibility bus.
    [[nodiscard]] bool start(const QString& program, const QStringList& arguments = {});
    qint64 pid() const;
    bool isRunning() const;
    /// The program's application object (its children are its windows).
    Accessible application() const { return m_application; }
    AccessibilityBus& accessibility() { return *m_bus; }
    JourneyDisplay& display() { return *m_display; }

    /// Runs the event loop until `condition` holds, reading it again after every accessibility event, X event,
    /// watched file change or end of the program; false after `bound`.
    [[nodiscard]] bool waitFor(FunctionRef<bool()> condition, std::chrono::milliseconds bound = kBound);
    /// The first object under `root` with that role and name, once there is one; null after the bound.
    Accessible waitFor(const Accessible& root, const QString& role, const QString& name);
    Accessible waitFor(const Accessible& root, FunctionRef<bool(const Accessible&)> matches);
    /// The program's window of that title (a child of the application, a "frame" or a "filler"), once it is active
    /// and the window manager lists it, so that pointer and keys reach it.
    Accessible waitForWindow(const QString& title);
    /// The program's panel of that name (a child of the application, as a window is), once it shows. Panels are
    /// never active: the window manager does not manage them and they take no focus.
    Accessible waitForPanel(const QString& name);
    /// A menu followed as a user follows it: the item `path[0]` below `menus` (a menu bar, a shown popup menu) is
    /// clicked once it shows, then each next item of the submenu that opens, the last one chosen. Menus are read
    /// through the accessibility bus, never from pixels. False when an item never shows.
    [[nodiscard]] bool chooseMenuItem(const Accessible& menus, const QStringList& path);
    /// Until the path exists (or, with `exists` false, is gone), woken by the file system.
    [[nodiscard]] bool waitForPath(const QString& path, bool exists = true);
    /// The waits are also woken by each signal `name` of `interface` on `bus`: a fake service's word that it was
    /// called (python-dbusmock's MethodCalled), which neither the screen nor the accessibility bus shows.
    [[nodiscard]] bool wakeOnBusSignal(QDBusConnection bus, const QString& interface, const QString& name);

    /// Asks the program to end (SIGTERM) and waits until it has, bounded; kills it after the bound. Its exit code,
    /// -1 when it crashed or was killed.
    int quit();
    /// The program's standard output and error so far.
    QString output() const;
    /// The program's windows as the accessibility bus shows them, and its output, for a failing test's message.
    std::string describe() const;

private:
    void fail(const QString& why);

    PrivateFolders m_folders;
    /// As root, what this process and the programs it starts see as /opt (see the constructor).
    std::unique_ptr<QTemporaryDir> m_systemFolder;
    QString m_problem;
    QProcessEnvironment m_environment;
    std::unique_ptr<AccessibilityBus> m_bus;
    std::unique_ptr<JourneyDisplay> m_display;
    std::unique_ptr<QProcess> m_process;
    /// The folders of the paths waited for; their changes wake the waits.
    std::unique_ptr<QFileSystemWatcher> m_files;
    /// Started by each bus signal waited on; its timeout counts as a wake (a bus signal needs a slot to reach).
    std::unique_ptr<QTimer> m_busWake;
    /// Counts what happened (events, changes, the program's end); a wait reads its condition again after each.
    quint64 m_wakes = 0;
    Accessible m_application;
};

}  // namespace qv::test
