#include "Satellites/ExplorerFolderPicker.h"

#include <QTimer>

#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Satellites/ApplicationBundle.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Satellites/SatelliteInstaller.h"
#include "WindowKit/TimerDelayScheduler.h"

namespace qv::satellites {

using explorer::PickFolderRequest;

ExplorerFolderPicker::ExplorerFolderPicker()
    : ExplorerFolderPicker(Services{SatelliteLocations::standard(), std::make_shared<BusSatelliteProcessControl>(),
                                    std::make_shared<windowkit::TimerDelayScheduler>(), SignedChannel::rerur(),
                                    &SuiteBus::isRunning, &SuiteBus::activate})
{
}

ExplorerFolderPicker::ExplorerFolderPicker(Services services)
    : m_services(std::move(services)), m_context(std::make_unique<QObject>())
{
}

ExplorerFolderPicker::~ExplorerFolderPicker()
{
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, entry] : pending) {
        entry.delay.cancel();
        entry.post();
    }
}

void ExplorerFolderPicker::post(Target target) const
{
    // Logged by the channel when it cannot sign; the explorer then only comes forward.
    (void)m_services.channel.post(QString::fromLatin1(PickFolderRequest::notificationName),
                                  PickFolderRequest::userInfo(target));
}

void ExplorerFolderPicker::request(Target target, const QString& bundleID, std::function<void()> onFailure)
{
    if (m_services.isRunning(bundleID)) {
        post(target);
        m_services.activate(bundleID);
        return;
    }

    const auto copy = SatelliteInstaller::installedCopy(SatelliteDescriptor::explorer(), m_services.locations);
    const auto executable = copy ? ApplicationBundle{copy->location}.executablePath() : std::nullopt;
    if (!executable) {
        onFailure();
        return;
    }
    const auto started =
        m_services.processes->launch(bundleID, *executable, PickFolderRequest::launchArguments(target), true);
    if (!started) {
        QTimer::singleShot(0, m_context.get(), std::move(onFailure));
        return;
    }
    // The request also follows as the notification, once the explorer had time to listen: a start that found it
    // already starting hands it nothing, and it shows one picker per target, so a second request only raises it.
    const quint64 id = m_nextPending++;
    auto send = [this, target] { post(target); };
    m_pending[id] = Pending{{}, send};
    m_pending[id].delay = m_services.delays->schedule(launchNotificationDelay, [this, id] {
        auto node = m_pending.extract(id);
        if (!node.empty())
            node.mapped().post();
    });
}

}  // namespace qv::satellites
