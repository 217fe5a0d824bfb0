#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QObject>
#include <QStringList>

#include "Phones/ExtensionLaunch.h"
#include "Phones/PhonesSchedule.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phones {

class DomainRegistrar;
class PhonesService;

/// One link per phone domain from the agent to the domain's file-domain process. A failed open is retried after 1,
/// 2, 5 and 15 s and then every 30 s; a link that drops is not retried on a timer but reopened when the process
/// announces its start, at a catalogue change or at a new `connect`. Catalogue changes are pushed 0.5 s after the
/// first change of a burst, to the phones service first and then over the link; one that finds no link asks for the
/// domain's process (`signalWorkingSet`) and opens at once. On every link the agent serves the phones service and
/// sends the catalogue notice first. Completions and connection ends come back through queued calls that carry the
/// serial and the entry's generation, and a stale one closes the connection it brings. Main thread; log lines go to
/// "app.quorvelle.phones".
class ExtensionConnector final : public QObject {
    Q_OBJECT
public:
    using SignalWorkingSet = std::function<void(const QString& serial, const QString& displayName)>;

    static constexpr std::array<std::chrono::nanoseconds, 5> retryDelays{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(15),
        std::chrono::seconds(30)};
    static constexpr std::chrono::nanoseconds catalogDebounce = std::chrono::milliseconds(500);

    /// The production working-set signal: the registrar starts the domain's process when none runs, which is how
    /// the process comes back for a change; nothing once the registrar is gone.
    static SignalWorkingSet systemSignal(DomainRegistrar* registrar);

    /// Without a schedule, `continuousSchedule(this)`. A launch observer is started at once with an action that
    /// reaches this connector while it exists. `now` paces the log lines that anyone's notices cause.
    ExtensionConnector(std::shared_ptr<PhonesService> service, std::shared_ptr<ExtensionServiceOpening> opener,
                       Schedule schedule, SignalWorkingSet signalWorkingSet,
                       std::shared_ptr<ExtensionLaunchObserving> launchObserver, QObject* parent = nullptr,
                       SteadyNow now = systemSteadyNow());
    ~ExtensionConnector() override;

    void connect(const QString& serial, const QString& displayName);
    void disconnect(const QString& serial);
    void disconnectAll();
    bool isConnected(const QString& serial) const;
    QStringList connectedSerials() const;
    void catalogChanged(const QString& serial);
    void extensionDidLaunch();

private:
    struct Link {
        QString displayName;
        quint64 generation = 0;
        int attempt = 0;
        bool opening = false;
        bool retryPending = false;
        std::shared_ptr<XPCConnectionBox> box;
        /// The process's end of the link answers the catalogue notice: a resumed connection.
        bool proxy = false;
    };

    void attempt(const QString& serial, quint64 generation);
    void opened(const QString& serial, quint64 generation, std::shared_ptr<XPCConnectionBox> box);
    void retry(const QString& serial, quint64 generation);
    void ended(const QString& serial, quint64 generation, const XPCConnectionBox* box);
    void flushCatalog(const QString& serial);
    void sendCatalog(XPCConnectionBox& box, const QString& serial);
    /// An info line at most once per throttle window: the notices that cause these are unsigned, anyone may post them.
    void logRepeated(const QString& line);

    std::shared_ptr<PhonesService> m_service;
    std::shared_ptr<ExtensionServiceOpening> m_opener;
    Schedule m_schedule;
    SignalWorkingSet m_signalWorkingSet;
    std::shared_ptr<ExtensionLaunchObserving> m_launchObserver;
    std::map<QString, Link> m_links;
    quint64 m_nextGeneration = 0;
    std::set<QString> m_pendingCatalog;
    SteadyNow m_now;
    LogThrottle m_repeatedLines;
};

}  // namespace qv::phones
