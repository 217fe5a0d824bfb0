#include "QuorvelleCore/Satellites/SatelliteInstaller.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>

#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/PosixFiles.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/FolderSwap.h"
#include "QuorvelleCore/Satellites/SatelliteDesktopEntry.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"

namespace qv {

namespace {

SatelliteInstallError error(SatelliteInstallError::Kind kind, const SatelliteDescriptor& d)
{
    return {kind, d.embeddedName};
}

// Where to start the application from, repairing a damaged copy first when it is not running. A copy
// that is still damaged afterwards is not started.
std::optional<QString> launchLocation(const SatelliteDescriptor& d, const SatelliteLocations& l, bool running)
{
    const QString embedded = SatelliteInstaller::embeddedURL(d, l);
    const bool canCompare = posix::pathExists(embedded);
    if (!running) {
        const auto copy = SatelliteInstaller::installedCopy(d, l);
        if (copy && canCompare && !SatelliteInstaller::isIntact(copy->location, embedded))
            (void)SatelliteInstaller::performInstall(d, l);
    }
    const auto copy = SatelliteInstaller::installedCopy(d, l);
    if (!copy)
        return std::nullopt;
    if (!running) {
        const bool usable = canCompare ? SatelliteInstaller::isIntact(copy->location, embedded)
                                       : SatelliteInstaller::hasExecutable(copy->location);
        if (!usable)
            return std::nullopt;
    }
    return copy->location;
}

}  // namespace

SatelliteInstaller::SatelliteInstaller(QObject* parent)
    : SatelliteInstaller(SatelliteLocations::standard(), std::make_shared<BusSatelliteProcessControl>(), Timing{},
                         parent)
{
}

SatelliteInstaller::SatelliteInstaller(SatelliteLocations locations, std::shared_ptr<SatelliteProcessControl> processes,
                                       Timing timing, QObject* parent)
    : SatelliteInstalling(parent), m_locations(std::move(locations)), m_processes(std::move(processes)),
      m_timing(timing)
{
}

SatelliteInstaller::~SatelliteInstaller() = default;

bool SatelliteInstaller::isProcessRunning(const SatelliteDescriptor& descriptor)
{
    return m_processes->isRunning(descriptor.bundleID);
}

bool SatelliteInstaller::hasWaitingDeferredUpdate(const QString& bundleID) const
{
    const auto it = m_deferredUpdates.find(bundleID);
    return it != m_deferredUpdates.end() && !it->second->finished && !it->second->cancelled;
}

void SatelliteInstaller::cancelDeferredUpdate(const QString& bundleID)
{
    const auto it = m_deferredUpdates.find(bundleID);
    if (it == m_deferredUpdates.end())
        return;
    it->second->cancelled = true;
    m_deferredUpdates.erase(it);
}

QCoro::Task<SatelliteInstalling::Result> SatelliteInstaller::ensureInstalled(SatelliteDescriptor descriptor)
{
    QPointer<SatelliteInstaller> self(this);
    const SatelliteLocations locations = m_locations;
    cancelDeferredUpdate(descriptor.bundleID);

    auto planJob = runIo([descriptor, locations](std::stop_token) { return currentPlan(descriptor, locations); });
    const auto plan = co_await planJob.future();
    if (!plan)
        co_return Unexpected(plan.error());
    if (!self)
        co_return Unexpected(error(SatelliteInstallError::Kind::installFailed, descriptor));

    bool relaunch = false;
    if (requiresRestart(*plan, self->isProcessRunning(descriptor))) {
        const auto stopped = co_await self->terminateAndWait(descriptor);
        if (!self)
            co_return Unexpected(error(SatelliteInstallError::Kind::installFailed, descriptor));
        if (!stopped) {
            self->scheduleDeferredUpdate(descriptor);
            co_return Result{};
        }
        relaunch = true;
    }

    auto installJob = runIo([descriptor, locations](std::stop_token) { return performInstall(descriptor, locations); });
    const auto installed = co_await installJob.future();
    if (!installed)
        co_return installed;
    if (!relaunch)
        co_return Result{};
    if (!self)
        co_return Unexpected(error(SatelliteInstallError::Kind::launchFailed, descriptor));
    const QStringList arguments(SatelliteWindowSession::restoreArgument);
    co_return co_await self->launch(descriptor, false, arguments);
}

QCoro::Task<SatelliteInstalling::Result> SatelliteInstaller::terminateAndWait(SatelliteDescriptor descriptor)
{
    const auto processes = m_processes;
    const Timing timing = m_timing;
    if (!processes->isRunning(descriptor.bundleID))
        co_return Result{};
    processes->requestQuit(descriptor.bundleID);
    // The wait is counted in polls, not read from a clock.
    std::chrono::milliseconds waited{0};
    while (processes->isRunning(descriptor.bundleID) && waited < timing.terminationTimeout) {
        co_await QCoro::sleepFor(timing.terminationPoll);
        waited += timing.terminationPoll;
    }
    if (processes->isRunning(descriptor.bundleID))
        co_return Unexpected(error(SatelliteInstallError::Kind::stillRunning, descriptor));
    co_return Result{};
}

void SatelliteInstaller::scheduleDeferredUpdate(const SatelliteDescriptor& descriptor)
{
    cancelDeferredUpdate(descriptor.bundleID);
    auto state = std::make_shared<DeferredUpdate>();
    m_deferredUpdates[descriptor.bundleID] = state;
    runDeferredUpdate(QPointer<SatelliteInstaller>(this), descriptor, state);
}

QCoro::Task<> SatelliteInstaller::runDeferredUpdate(QPointer<SatelliteInstaller> self, SatelliteDescriptor descriptor,
                                                    std::shared_ptr<DeferredUpdate> state)
{
    if (!self)
        co_return;
    const auto processes = self->m_processes;
    const Timing timing = self->m_timing;
    const SatelliteLocations locations = self->m_locations;
    std::chrono::milliseconds waited{0};
    for (;;) {
        if (!self || state->cancelled) {
            state->finished = true;
            co_return;
        }
        if (!processes->isRunning(descriptor.bundleID))
            break;
        if (waited >= timing.deferredUpdateTimeout) {
            // Gave up: the next ensureInstalled or disable tries again.
            state->finished = true;
            co_return;
        }
        co_await QCoro::sleepFor(timing.deferredUpdatePoll);
        waited += timing.deferredUpdatePoll;
    }
    if (!self || state->cancelled) {
        state->finished = true;
        co_return;
    }
    self->m_deferredUpdates.erase(descriptor.bundleID);
    state->finished = true;

    auto installJob = runIo([descriptor, locations](std::stop_token) { return performInstall(descriptor, locations); });
    auto result = co_await installJob.future();
    if (result) {
        if (!self)
            co_return;
        const QStringList arguments(SatelliteWindowSession::restoreArgument);
        result = co_await self->launch(descriptor, false, arguments);
    }
    if (!result)
        qCCritical(lcSatellites).noquote() << "atualização adiada do satélite falhou";
    if (self)
        Q_EMIT self->deferredUpdateFinished(descriptor.bundleID, bool(result));
}

QCoro::Task<SatelliteInstalling::Result> SatelliteInstaller::launch(SatelliteDescriptor descriptor, bool activating,
                                                                    QStringList arguments)
{
    const auto processes = m_processes;
    const SatelliteLocations locations = m_locations;
    const bool running = processes->isRunning(descriptor.bundleID);
    auto findJob = runIo(
        [descriptor, locations, running](std::stop_token) { return launchLocation(descriptor, locations, running); });
    const auto location = co_await findJob.future();
    if (!location)
        co_return Unexpected(error(SatelliteInstallError::Kind::launchFailed, descriptor));
    const auto executable = ApplicationBundle{*location}.executablePath();
    if (!executable && !running)
        co_return Unexpected(error(SatelliteInstallError::Kind::launchFailed, descriptor));
    if (!processes->launch(descriptor.bundleID, executable.value_or(QString()), arguments, activating))
        co_return Unexpected(error(SatelliteInstallError::Kind::launchFailed, descriptor));
    co_return Result{};
}

QCoro::Task<SatelliteInstalling::Result> SatelliteInstaller::open(SatelliteDescriptor descriptor)
{
    return launch(std::move(descriptor), true, QStringList());
}

QCoro::Task<SatelliteInstalling::Result> SatelliteInstaller::disable(SatelliteDescriptor descriptor)
{
    const SatelliteLocations locations = m_locations;
    cancelDeferredUpdate(descriptor.bundleID);
    const auto stopped = co_await terminateAndWait(descriptor);
    if (!stopped)
        co_return stopped;
    auto removeJob = runIo([descriptor, locations](std::stop_token) -> Result {
        for (const QString& location : candidateInstallURLs(descriptor, locations)) {
            if (posix::pathExists(location) && !FolderSwap::removeAll(location))
                return Unexpected(error(SatelliteInstallError::Kind::removalFailed, descriptor));
        }
        SatelliteDesktopEntry::remove(descriptor, locations.applicationsFolder);
        return {};
    });
    co_return co_await removeJob.future();
}

}  // namespace qv

#include "moc_SatelliteInstaller.cpp"
