#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "Phones/DeviceCatalog.h"
#include "Phones/DeviceWatching.h"
#include "Phones/PhoneDomainCoordinating.h"
#include "Phones/PhonesSchedule.h"
#include "PhonesCore/DomainLifecycle.h"
#include "QuorvelleCore/Foundation/LogThrottle.h"
#include "QuorvelleCore/Foundation/Time.h"
#include "QuorvelleCore/System/ConnectedPhones.h"

namespace qv {
class SettingsStore;
}

namespace qv::phones {

class DomainRegistering;
class ExtensionConnector;
class ExtensionLaunchObserving;
class PhonesService;

/// Keeps one file domain per plugged phone: the phone attached to the phones service and warmed up, its domain
/// registered and linked to its file-domain process, and the served phones published under "phones.connected". A
/// phone that leaves keeps its domain for a grace period, so that a replug finds its mount again; after it the domain
/// is removed and what the system preserved of its uploads is handed on. A phone whose device cannot be opened gets
/// no domain (one registered meanwhile is removed at once) until it is read after all: a refresh tries it again.
///
/// Main thread. Blocking calls (the registrar's, the service's `detach`) run on the I/O pool as one queue of work
/// items, one at a time and in order; appearances, disappearances and driver events run between its waits, so every
/// item reads the state again after each wait. Every connection, removal and callback carries the generation it was
/// started for, and acts only while that generation is still current: a later event cancels an earlier one without
/// keeping a handle to it.
class PhoneDomainCoordinator final : public QObject, public PhoneDomainCoordinating {
    Q_OBJECT

public:
    static constexpr std::chrono::nanoseconds removalGrace = std::chrono::seconds(3);

    struct Collaborators {
        std::unique_ptr<DeviceWatching> watcher;
        std::shared_ptr<DomainRegistering> registrar;
        std::shared_ptr<PhonesService> service;
        std::unique_ptr<ExtensionConnector> connector;
        /// Runs the removals after their grace; on the main thread.
        Schedule schedule;
        std::chrono::nanoseconds removalGrace = PhoneDomainCoordinator::removalGrace;
        /// The explorer's catalogue-refresh requests; none: no such requests are heard.
        std::shared_ptr<ExtensionLaunchObserving> refreshObserver;
        /// Paces the log line of the refresh requests, which anyone may post.
        SteadyNow now = systemSteadyNow();
    };

    /// Listens to the watcher without starting it. `settings` outlives the coordinator.
    PhoneDomainCoordinator(SettingsStore& settings, Collaborators collaborators, QObject* parent = nullptr);
    ~PhoneDomainCoordinator() override;

    /// Each callback is one of the signals below, connected anew at every call.
    void setCallbacks(Callbacks callbacks) override;
    void enable() override;
    void suspend() override;
    void disable() override;
    void refreshExtensionState() override;
    HandsetProviderState extensionState() const override { return m_extensionState; }
    /// Asks every plugged phone for a fresh catalogue; only while enabled.
    void refreshCatalogs();

    bool isActive() const { return m_isActive; }
    /// No work item waits or runs.
    bool isIdle() const { return !m_draining && m_queue.empty(); }
    /// The served phones, by name: those with a domain folder, with their last storage figures.
    ConnectedPhones connectedPhones() const;

    DeviceWatching& watcher() const { return *m_watcher; }
    ExtensionConnector& connector() const { return *m_connector; }

Q_SIGNALS:
    void deviceEvent(const qv::phonescore::DeviceIdentity& identity, const qv::phones::ICCameraDriver::Event& event);
    void connectionEnded(const QString& serial);
    void uploadsPreserved(const qv::phones::PreservedUploads& uploads);
    void extensionStateChanged(qv::phones::HandsetProviderState state);
    /// The work queue ran empty.
    void idle();

private:
    using Self = QPointer<PhoneDomainCoordinator>;
    using Work = std::function<QCoro::Task<>()>;

    void appeared(const PluggedPhone& phone);
    void disappeared(const QString& serial);
    void onDeviceEvent(const QString& serial, quint64 generation, const ICCameraDriver::Event& event);
    void spaceChanged(const QString& serial, quint64 generation, const QList<DeviceCatalog::Storage>& storages);
    void graceEnded(const QString& serial, quint64 generation);
    void setExtensionState(HandsetProviderState state);
    /// Asks each plugged phone that could not be opened to open again.
    void retryUnreadable();
    void publish();
    bool isCurrent(const QString& serial, quint64 generation) const;
    /// Gives the phones service the plugged phone's backend, once per connection: before its domain is served,
    /// whichever piece of work serves it first, so that the file-domain program's first requests find the phone.
    void attachPlugged(const QString& serial);

    void enqueue(Work work);
    static QCoro::Task<> drain(Self self);

    static QCoro::Task<> reconcile(Self self);
    static QCoro::Task<> serveNewConnection(Self self, QString serial, quint64 generation);
    static QCoro::Task<> ensureServed(Self self, phonescore::DeviceIdentity identity);
    static QCoro::Task<> readExtensionState(Self self);
    static QCoro::Task<> retryUnserved(Self self);
    static QCoro::Task<> finishRemoval(Self self, QString serial);
    /// The serial's domain and its link go, the published list follows, what it preserved is handed on.
    static QCoro::Task<> dropDomain(Self self, QString serial);
    /// Takes the domain of a phone that could not be opened away, leaving no folder that shows nothing.
    static QCoro::Task<> withdrawUnreadable(Self self, QString serial, quint64 generation);
    static QCoro::Task<> removeEverything(Self self, std::shared_ptr<DomainRegistering> registrar, QStringList planned,
                                          QStringList ending);
    /// Removes one serial's domain and hands on what it preserved, with the uploads the phone confirmed.
    static QCoro::Task<> handOn(Self self, QString serial);

    SettingsStore& m_settings;
    std::unique_ptr<DeviceWatching> m_watcher;
    std::shared_ptr<DomainRegistering> m_registrar;
    std::shared_ptr<PhonesService> m_service;
    std::unique_ptr<ExtensionConnector> m_connector;
    Schedule m_schedule;
    std::chrono::nanoseconds m_grace;
    std::shared_ptr<ExtensionLaunchObserving> m_refreshObserver;
    SteadyNow m_now;
    LogThrottle m_repeatedLines;

    HandsetProviderState m_extensionState = HandsetProviderState::unknown;
    bool m_isActive = false;
    phonescore::DomainLifecycle m_lifecycle;
    std::map<QString, PluggedPhone> m_plugged;
    std::map<QString, quint64> m_linkGeneration;
    /// The connection (its generation) whose backend the service holds, by serial.
    std::map<QString, quint64> m_attached;
    std::map<QString, quint64> m_pendingRemoval;
    quint64 m_nextGeneration = 0;
    std::map<QString, QUrl> m_urls;
    std::map<QString, QList<ConnectedPhone::Storage>> m_spaces;
    /// Plugged phones whose device could not be opened in their current connection.
    std::set<QString> m_unreadable;

    std::deque<Work> m_queue;
    bool m_draining = false;
    QList<QMetaObject::Connection> m_callbackConnections;
};

}  // namespace qv::phones
