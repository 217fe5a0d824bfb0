#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include <QObject>
#include <QSet>

#include "Phones/DomainRegistering.h"
#include "Phones/DomainRegistry.h"
#include "Phones/PhonesSchedule.h"
#include "QuorvelleCore/Foundation/SerialExecutor.h"

namespace qv::platform {
class Pidfd;
class ProcessExitWatcher;
}  // namespace qv::platform

namespace qv::phones {

/// The production registrar: each phone domain is a FUSE mount served by a `quorvelle-handset-provider` process of
/// its own, recorded in the registry file (`DomainLocations`). Registering records the entry, starts the program
/// unless a live one serves the domain (its socket answers under this user's uid and its mount is in the mount
/// table) and waits, bounded, on `MountTableWatcher::changed` for the mount. The process that serves a domain is the
/// peer its socket reports, held by a process descriptor from then on; the pid in the registry is only a hint. While
/// a domain is registered its process is started again when it exits, at most once per `restartSpacing`, and
/// `ensureRunning` starts it when none runs. Processes outlive the agent; a later agent finds them by their sockets.
/// Log lines go to "app.quorvelle.phones".
///
/// A main-thread object. The `DomainRegistering` operations may be called from any thread and block (run them on a
/// pool thread); one at a time runs, and they never wait on the main thread.
class DomainRegistrar final : public QObject, public DomainRegistering {
    Q_OBJECT
public:
    struct Options {
        DomainLocations locations = DomainLocations::standard();
        /// How long a registration waits for the program's mount.
        std::chrono::milliseconds mountWait = std::chrono::seconds(30);
        /// How long a removal waits for the program's end before it detaches the mount.
        std::chrono::milliseconds exitWait = std::chrono::seconds(10);
        std::chrono::nanoseconds restartSpacing = std::chrono::seconds(5);
        /// The timer service; `continuousSchedule(this)` when none.
        Schedule schedule;
    };

    explicit DomainRegistrar(Options options, QObject* parent = nullptr);
    ~DomainRegistrar() override;

    const DomainLocations& locations() const { return m_options.locations; }

    /// The registry's serials in its order; an unreadable registry is set aside and lists nothing.
    QStringList existingDomainIDs() override;
    /// The mount path, once the mount is there. Fails without a runtime folder, with a phones folder that is not
    /// this user's alone, or when the program cannot be started or does not mount in time.
    [[nodiscard]] Expected<QString, SuiteError> registerDomain(const phonescore::DeviceIdentity& identity) override;
    /// Ends the program (SIGTERM through its descriptor, then a lazy unmount after `exitWait`), moves the staged
    /// files left into "Preserved/<display name>" under a free name, and drops the entry and the cache.
    std::optional<PreservedUploads> remove(const QString& serial) override;
    /// True for every registered domain: there is no system switch.
    std::optional<bool> isUserEnabled(const QString& serial) override;

    /// The registry as it is now; empty when unreadable (nothing is logged or moved).
    QList<DomainEntry> entries() const;
    /// Main thread: starts the serial's program when it is registered and no process serves it.
    void ensureRunning(const QString& serial);
    /// The pid of the process held for the serial, if any.
    std::optional<qint64> servingPid(const QString& serial) const;

Q_SIGNALS:
    /// A program was started for the serial (main thread).
    void started(const QString& serial, qint64 pid);
    /// A process now serves the serial and is watched.
    void serving(const QString& serial, qint64 pid);
    /// The process that served the serial ended.
    void exited(const QString& serial, qint64 pid);

private:
    struct Loaded {
        QList<DomainEntry> entries;
        bool damaged = false;
    };
    Loaded load();
    [[nodiscard]] Expected<void, SuiteError> save(const QList<DomainEntry>& entries);
    std::shared_ptr<platform::Pidfd> liveProcess(const DomainEntry& entry) const;
    /// Starts the program and waits for its mount; the serving process, or the failure (logged).
    [[nodiscard]] Expected<std::shared_ptr<platform::Pidfd>, SuiteError> startProgram(const DomainEntry& entry);
    void hold(const QString& serial, std::shared_ptr<platform::Pidfd> process);
    void restart(const QString& serial);
    void runRestart(const QString& serial);
    void onExited(const QString& serial, qint64 pid);

    Options m_options;

    /// One operation on the registry at a time.
    std::mutex m_operation;
    mutable std::mutex m_lock;
    std::map<QString, std::shared_ptr<platform::Pidfd>> m_processes;
    QSet<QString> m_removing;

    // Main thread only.
    std::map<QString, std::unique_ptr<platform::ProcessExitWatcher>> m_watchers;
    QSet<QString> m_spaced;
    QSet<QString> m_restartWanted;

    /// Restarts run here; destroyed first, waiting for them.
    SerialExecutor m_work{QStringLiteral("phone-domains")};
};

}  // namespace qv::phones
