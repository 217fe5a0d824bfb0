#include "Phones/PhoneDomainCoordinator.h"

#include <algorithm>
#include <set>
#include <utility>

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "Phones/DomainRegistering.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/ItemIdentityTable.h"
#include "PhonesCore/PhoneCapabilities.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCore/Settings/RecordCoding.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qv::phones {

namespace {

template <class F>
auto onPool(F job)
{
    return QtConcurrent::run(&ioThreadPool(), std::move(job));
}

// Outside the coroutines: a logging category's local object cannot live in a coroutine's frame.
void logSwitchedOff()
{
    qCInfo(lcPhones).noquote() << QStringLiteral("extensão dos celulares desligada pelo usuário");
}

QStringList removals(const QList<phonescore::DomainAction>& actions)
{
    QStringList serials;
    for (const auto& action : actions) {
        if (const auto* remove = std::get_if<phonescore::RemoveDomain>(&action))
            serials.append(remove->serial);
    }
    return serials;
}

}  // namespace

PhoneDomainCoordinator::PhoneDomainCoordinator(SettingsStore& settings, Collaborators c, QObject* parent)
    : QObject(parent), m_settings(settings), m_watcher(std::move(c.watcher)), m_registrar(std::move(c.registrar)),
      m_service(std::move(c.service)), m_connector(std::move(c.connector)), m_schedule(std::move(c.schedule)),
      m_grace(c.removalGrace), m_refreshObserver(std::move(c.refreshObserver)),
      m_now(c.now ? std::move(c.now) : systemSteadyNow())
{
    Q_ASSERT(m_watcher && m_registrar && m_service && m_connector && m_schedule);
    QObject::connect(m_watcher.get(), &DeviceWatching::appeared, this, &PhoneDomainCoordinator::appeared);
    QObject::connect(m_watcher.get(), &DeviceWatching::disappeared, this, &PhoneDomainCoordinator::disappeared);
    if (m_refreshObserver) {
        m_refreshObserver->start([self = Self(this)] {
            if (self)
                self->refreshCatalogs();
        });
    }
}

PhoneDomainCoordinator::~PhoneDomainCoordinator()
{
    // The watcher and the connector go with us; neither may reach back while they do.
    QObject::disconnect(m_watcher.get(), nullptr, this, nullptr);
}

void PhoneDomainCoordinator::setCallbacks(Callbacks callbacks)
{
    for (const auto& connection : std::as_const(m_callbackConnections))
        QObject::disconnect(connection);
    m_callbackConnections.clear();
    if (callbacks.onDeviceEvent)
        m_callbackConnections.append(
            QObject::connect(this, &PhoneDomainCoordinator::deviceEvent, this, std::move(callbacks.onDeviceEvent)));
    if (callbacks.onConnectionEnded)
        m_callbackConnections.append(QObject::connect(this, &PhoneDomainCoordinator::connectionEnded, this,
                                                      std::move(callbacks.onConnectionEnded)));
    if (callbacks.onExtensionStateChanged)
        m_callbackConnections.append(QObject::connect(this, &PhoneDomainCoordinator::extensionStateChanged, this,
                                                      std::move(callbacks.onExtensionStateChanged)));
    if (callbacks.onUploadsPreserved)
        m_callbackConnections.append(QObject::connect(this, &PhoneDomainCoordinator::uploadsPreserved, this,
                                                      std::move(callbacks.onUploadsPreserved)));
}

// ---- the module's operations

void PhoneDomainCoordinator::enable()
{
    if (m_isActive)
        return;
    m_isActive = true;
    enqueue([self = Self(this)] { return reconcile(self); });
    m_watcher->start();
}

void PhoneDomainCoordinator::suspend()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    m_watcher->stop();
    m_connector->disconnectAll();
    m_pendingRemoval.clear();
    m_plugged.clear();
    m_linkGeneration.clear();
    m_attached.clear();
    m_urls.clear();
    m_spaces.clear();
    m_unreadable.clear();
    m_lifecycle = phonescore::DomainLifecycle();
    enqueue([service = m_service]() -> QCoro::Task<> {
        auto job = onPool([service] {
            for (const auto& serial : service->attachedSerials())
                service->detach(serial);
        });
        co_await job;
    });
}

void PhoneDomainCoordinator::disable()
{
    const QStringList planned = removals(m_lifecycle.disable());
    QStringList ending;
    for (const auto& [serial, phone] : m_plugged)
        ending.append(serial);
    for (const auto& [serial, generation] : m_pendingRemoval)
        ending.append(serial);
    suspend();
    enqueue([self = Self(this), registrar = m_registrar, planned, ending] {
        return removeEverything(self, registrar, planned, ending);
    });
}

void PhoneDomainCoordinator::refreshExtensionState()
{
    if (!m_isActive)
        return;
    retryUnreadable();
    enqueue([self = Self(this)] { return retryUnserved(self); });
}

void PhoneDomainCoordinator::retryUnreadable()
{
    // Opening is the service's first listing; a phone read after all reports its catalogue, which serves it.
    for (const QString& serial : m_unreadable) {
        if (m_plugged.contains(serial))
            m_service->list(serial, phonescore::ItemIdentityTable::rootIdentifier, [](auto) {});
    }
}

void PhoneDomainCoordinator::refreshCatalogs()
{
    if (!m_isActive)
        return;
    if (const auto line = m_repeatedLines.admitLine(
            QStringLiteral("atualização do catálogo pedida (%1 aparelho(s))").arg(qulonglong(m_plugged.size())),
            m_now()))
        qCInfo(lcPhones).noquote() << *line;
    for (const auto& [serial, phone] : m_plugged) {
        if (phone.refreshCatalog)
            phone.refreshCatalog();
    }
}

ConnectedPhones PhoneDomainCoordinator::connectedPhones() const
{
    ConnectedPhones list;
    for (const auto& identity : m_lifecycle.registered()) {
        const auto url = m_urls.find(identity.serial);
        if (url == m_urls.end())
            continue;
        const auto capabilities = phonescore::PhoneCapabilities::of(identity.kind);
        const auto space = m_spaces.find(identity.serial);
        list.phones.append(ConnectedPhone{
            .id = identity.serial,
            .name = identity.name,
            .url = url->second,
            .isReadOnly = !capabilities.contains(phonescore::PhoneCapabilities::upload)
                          && !capabilities.contains(phonescore::PhoneCapabilities::createFolder),
            .storages = space == m_spaces.end() ? QList<ConnectedPhone::Storage>() : space->second,
        });
    }
    return list;
}

// ---- events from the watcher and the phones

void PhoneDomainCoordinator::appeared(const PluggedPhone& phone)
{
    if (!m_isActive)
        return;
    const QString serial = phone.identity.serial;
    m_pendingRemoval.erase(serial);
    m_unreadable.erase(serial);
    const quint64 generation = ++m_nextGeneration;
    m_linkGeneration[serial] = generation;
    m_plugged[serial] = phone;
    // The driver and the backend report on their own threads; what they say reaches us queued, with the connection
    // it belongs to.
    if (phone.subscribe) {
        phone.subscribe([self = Self(this), serial, generation](const ICCameraDriver::Event& event) {
            postToMain(self, [serial, generation, event](PhoneDomainCoordinator& coordinator) {
                coordinator.onDeviceEvent(serial, generation, event);
            });
        });
    }
    if (phone.subscribeSpace) {
        phone.subscribeSpace([self = Self(this), serial, generation](const QList<DeviceCatalog::Storage>& storages) {
            postToMain(self, [serial, generation, storages](PhoneDomainCoordinator& coordinator) {
                coordinator.spaceChanged(serial, generation, storages);
            });
        });
    }
    enqueue([self = Self(this), serial, generation] { return serveNewConnection(self, serial, generation); });
}

void PhoneDomainCoordinator::disappeared(const QString& serial)
{
    if (!m_isActive || !m_plugged.contains(serial))
        return;
    m_plugged.erase(serial);
    m_linkGeneration.erase(serial);
    m_attached.erase(serial);
    m_unreadable.erase(serial);
    const quint64 generation = ++m_nextGeneration;
    m_pendingRemoval[serial] = generation;
    // The device closes at once; the domain, its folder and its link wait for the grace.
    enqueue([service = m_service, serial]() -> QCoro::Task<> {
        auto job = onPool([service, serial] { service->detach(serial); });
        co_await job;
    });
    m_schedule(m_grace, [self = Self(this), serial, generation] {
        if (self)
            self->graceEnded(serial, generation);
    });
}

void PhoneDomainCoordinator::onDeviceEvent(const QString& serial, quint64 generation,
                                           const ICCameraDriver::Event& event)
{
    if (!m_isActive || !isCurrent(serial, generation))
        return;
    const auto phone = m_plugged.find(serial);
    if (phone == m_plugged.end())
        return;
    const phonescore::DeviceIdentity identity = phone->second.identity;
    if (std::holds_alternative<ICCameraDriver::Unreadable>(event)) {
        if (m_unreadable.insert(serial).second)
            enqueue([self = Self(this), serial, generation] { return withdrawUnreadable(self, serial, generation); });
    } else if (std::holds_alternative<ICCameraDriver::CatalogReady>(event) && m_unreadable.erase(serial) > 0) {
        // Read after all: served now.
        enqueue([self = Self(this), identity] { return ensureServed(self, identity); });
    }
    if (std::holds_alternative<ICCameraDriver::CatalogReady>(event)
        || std::holds_alternative<ICCameraDriver::CatalogChanged>(event))
        m_connector->catalogChanged(serial);
    Q_EMIT deviceEvent(identity, event);
}

void PhoneDomainCoordinator::spaceChanged(const QString& serial, quint64 generation,
                                          const QList<DeviceCatalog::Storage>& storages)
{
    if (!m_isActive || !isCurrent(serial, generation))
        return;
    QList<ConnectedPhone::Storage> figures;
    figures.reserve(storages.size());
    for (const auto& storage : storages)
        figures.append({.name = storage.name, .capacity = storage.capacity, .free = storage.free});
    m_spaces[serial] = std::move(figures);
    publish();
}

void PhoneDomainCoordinator::graceEnded(const QString& serial, quint64 generation)
{
    const auto pending = m_pendingRemoval.find(serial);
    if (pending == m_pendingRemoval.end() || pending->second != generation)
        return;
    m_pendingRemoval.erase(pending);
    enqueue([self = Self(this), serial] { return finishRemoval(self, serial); });
}

bool PhoneDomainCoordinator::isCurrent(const QString& serial, quint64 generation) const
{
    const auto found = m_linkGeneration.find(serial);
    return found != m_linkGeneration.end() && found->second == generation;
}

void PhoneDomainCoordinator::setExtensionState(HandsetProviderState state)
{
    if (state == m_extensionState)
        return;
    m_extensionState = state;
    Q_EMIT extensionStateChanged(state);
}

void PhoneDomainCoordinator::publish()
{
    const ConnectedPhones phones = connectedPhones();
    const auto stored = m_settings.load<ConnectedPhones>(ConnectedPhones::key, ConnectedPhones{});
    // Compared as it reads back: a storage figure the record cannot hold is left out there, and would otherwise
    // make every report of it a write.
    const auto encoded = RecordCoding::encode(phones);
    const auto readBack = encoded ? RecordCoding::decode<ConnectedPhones>(*encoded) : std::nullopt;
    if (stored == readBack.value_or(phones))
        return;
    // A refused write leaves the stored list different, so the next publish writes again.
    if (const auto saved = m_settings.save(phones, ConnectedPhones::key); !saved)
        qCWarning(lcPhones).noquote()
            << QStringLiteral("lista de celulares conectados não gravada: %1").arg(saved.error());
}

// ---- the work queue

void PhoneDomainCoordinator::enqueue(Work work)
{
    m_queue.push_back(std::move(work));
    if (m_draining)
        return;
    m_draining = true;
    // Queued work starts from the event loop, never inside the call that queued it.
    QMetaObject::invokeMethod(
        this, [this] { drain(Self(this)); }, Qt::QueuedConnection);
}

QCoro::Task<> PhoneDomainCoordinator::drain(Self self)
{
    while (self && !self->m_queue.empty()) {
        Work work = std::move(self->m_queue.front());
        self->m_queue.pop_front();
        co_await work();
    }
    if (!self)
        co_return;
    self->m_draining = false;
    Q_EMIT self->idle();
}

QCoro::Task<> PhoneDomainCoordinator::reconcile(Self self)
{
    if (!self || !self->m_isActive)
        co_return;
    auto registrar = self->m_registrar;
    auto listing = onPool([registrar] { return registrar->existingDomainIDs(); });
    const QStringList existing = co_await listing;
    if (!self || !self->m_isActive)
        co_return;
    QList<phonescore::DeviceIdentity> connected;
    for (const auto& [serial, phone] : self->m_plugged)
        connected.append(phone.identity);
    const QStringList stale = removals(self->m_lifecycle.enable(existing, connected));
    for (const auto& serial : stale) {
        co_await handOn(self, serial);
        if (!self)
            co_return;
    }
    self->publish();
    const auto registered = self->m_lifecycle.registered();
    for (const auto& identity : registered) {
        co_await ensureServed(self, identity);
        if (!self)
            co_return;
    }
}

QCoro::Task<> PhoneDomainCoordinator::serveNewConnection(Self self, QString serial, quint64 generation)
{
    if (!self || !self->isCurrent(serial, generation))
        co_return;
    self->attachPlugged(serial);
    co_await ensureServed(self, self->m_plugged.at(serial).identity);
}

void PhoneDomainCoordinator::attachPlugged(const QString& serial)
{
    const auto phone = m_plugged.find(serial);
    const auto generation = m_linkGeneration.find(serial);
    if (phone == m_plugged.end() || generation == m_linkGeneration.end())
        return;
    const auto attached = m_attached.find(serial);
    if (attached != m_attached.end() && attached->second == generation->second)
        return;
    m_attached[serial] = generation->second;
    m_service->attach(serial, phone->second.backend);
    // Opening the device now gives the root items their identifiers before the file-domain program asks.
    m_service->list(serial, phonescore::ItemIdentityTable::rootIdentifier, [](auto) {});
}

QCoro::Task<> PhoneDomainCoordinator::ensureServed(Self self, phonescore::DeviceIdentity identity)
{
    if (!self || !self->m_isActive || !self->m_lifecycle.isEnabled())
        co_return;
    const QString serial = identity.serial;
    if (!self->m_plugged.contains(serial) || self->m_unreadable.contains(serial))
        co_return;
    // A phone plugged in while the module started is served by the start's work, ahead of its own.
    self->attachPlugged(serial);
    (void)self->m_lifecycle.deviceAppeared(identity);
    if (self->m_urls.contains(serial)) {
        // Back within the grace: the domain and its link stayed; only the catalogue is to be read again.
        self->m_connector->catalogChanged(serial);
        co_return;
    }
    auto registrar = self->m_registrar;
    auto registering = onPool([registrar, identity] { return registrar->registerDomain(identity); });
    const auto folder = co_await registering;
    if (!folder)
        co_return;  // the registrar logged why; a later refresh or appearance tries again
    // A phone found unreadable meanwhile has its domain taken away by the work queued behind this.
    if (!self || !self->m_isActive || !self->m_plugged.contains(serial) || self->m_unreadable.contains(serial))
        co_return;
    const auto registered = self->m_lifecycle.registered();
    const bool stillWanted =
        std::any_of(registered.begin(), registered.end(), [&](const auto& known) { return known.serial == serial; });
    if (!stillWanted)
        co_return;
    self->m_urls[serial] = QUrl::fromLocalFile(*folder);
    self->publish();
    self->m_connector->connect(serial, identity.name);
    co_await readExtensionState(self);
}

QCoro::Task<> PhoneDomainCoordinator::readExtensionState(Self self)
{
    if (!self)
        co_return;
    QStringList serials;
    for (const auto& [serial, url] : self->m_urls)
        serials.append(serial);
    auto registrar = self->m_registrar;
    auto reading = onPool([registrar, serials] {
        QList<bool> answers;
        for (const auto& serial : serials) {
            if (const auto enabled = registrar->isUserEnabled(serial))
                answers.append(*enabled);
        }
        return answers;
    });
    const QList<bool> answers = co_await reading;
    if (!self || answers.isEmpty())
        co_return;
    const bool switchedOff = answers.contains(false);
    if (switchedOff)
        logSwitchedOff();
    self->setExtensionState(switchedOff ? HandsetProviderState::disabled : HandsetProviderState::enabled);
}

QCoro::Task<> PhoneDomainCoordinator::retryUnserved(Self self)
{
    if (!self)
        co_return;
    const auto registered = self->m_lifecycle.registered();
    for (const auto& identity : registered) {
        if (!self)
            co_return;
        if (self->m_urls.contains(identity.serial))
            continue;
        co_await ensureServed(self, identity);
    }
    co_await readExtensionState(self);
}

QCoro::Task<> PhoneDomainCoordinator::finishRemoval(Self self, QString serial)
{
    if (!self)
        co_return;
    co_await dropDomain(self, serial);
    if (self)
        Q_EMIT self->connectionEnded(serial);
}

QCoro::Task<> PhoneDomainCoordinator::dropDomain(Self self, QString serial)
{
    const QStringList stale = removals(self->m_lifecycle.deviceDisappeared(serial));
    self->m_connector->disconnect(serial);
    self->m_urls.erase(serial);
    self->m_spaces.erase(serial);
    self->publish();
    for (const auto& each : stale) {
        co_await handOn(self, each);
        if (!self)
            co_return;
    }
}

QCoro::Task<> PhoneDomainCoordinator::withdrawUnreadable(Self self, QString serial, quint64 generation)
{
    if (self && self->isCurrent(serial, generation) && self->m_unreadable.contains(serial))
        co_await dropDomain(self, serial);
}

QCoro::Task<> PhoneDomainCoordinator::removeEverything(Self self, std::shared_ptr<DomainRegistering> registrar,
                                                       QStringList planned, QStringList ending)
{
    auto listing = onPool([registrar] { return registrar->existingDomainIDs(); });
    const QStringList existing = co_await listing;
    // Domains left from earlier runs go too, after the planned ones.
    QStringList serials = planned;
    for (const auto& serial : existing) {
        if (!serials.contains(serial))
            serials.append(serial);
    }
    for (const auto& serial : serials) {
        if (!self)
            co_return;
        co_await handOn(self, serial);
    }
    if (!self)
        co_return;
    self->publish();
    std::set<QString> told;
    for (const auto& serial : ending) {
        if (told.insert(serial).second && self)
            Q_EMIT self->connectionEnded(serial);
    }
}

QCoro::Task<> PhoneDomainCoordinator::handOn(Self self, QString serial)
{
    if (!self)
        co_return;
    // Taken first, so that the service forgets them whatever the removal's outcome.
    auto confirmed = self->m_service->takeConfirmedUploads(serial);
    auto registrar = self->m_registrar;
    auto removing = onPool([registrar, serial] { return registrar->remove(serial); });
    const std::optional<PreservedUploads> preserved = co_await removing;
    if (!self || !preserved)
        co_return;
    Q_EMIT self->uploadsPreserved(preserved->with(std::move(confirmed)));
}

}  // namespace qv::phones

#include "moc_PhoneDomainCoordinator.cpp"
