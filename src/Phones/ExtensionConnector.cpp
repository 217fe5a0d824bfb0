#include "Phones/ExtensionConnector.h"

#include <algorithm>

#include <QCoreApplication>
#include <QPointer>

#include "Phones/DomainRegistrar.h"
#include "Phones/PhonesService.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesAgentProtocol.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::phones {

ExtensionConnector::SignalWorkingSet ExtensionConnector::systemSignal(DomainRegistrar* registrar)
{
    return [target = QPointer<DomainRegistrar>(registrar)](const QString& serial, const QString&) {
        if (target)
            target->ensureRunning(serial);
    };
}

ExtensionConnector::ExtensionConnector(std::shared_ptr<PhonesService> service,
                                       std::shared_ptr<ExtensionServiceOpening> opener, Schedule schedule,
                                       SignalWorkingSet signalWorkingSet,
                                       std::shared_ptr<ExtensionLaunchObserving> launchObserver, QObject* parent,
                                       SteadyNow now)
    : QObject(parent), m_service(std::move(service)), m_opener(std::move(opener)), m_schedule(std::move(schedule)),
      m_signalWorkingSet(std::move(signalWorkingSet)), m_launchObserver(std::move(launchObserver)),
      m_now(now ? std::move(now) : systemSteadyNow())
{
    if (!m_schedule)
        m_schedule = continuousSchedule(this);
    if (m_launchObserver) {
        m_launchObserver->start([self = QPointer(this)] {
            if (self)
                self->extensionDidLaunch();
        });
    }
}

ExtensionConnector::~ExtensionConnector()
{
    for (auto& [serial, link] : m_links) {
        if (link.box)
            link.box->connection.invalidate();
    }
}

void ExtensionConnector::connect(const QString& serial, const QString& displayName)
{
    if (const auto old = m_links.find(serial); old != m_links.end() && old->second.box)
        old->second.box->connection.invalidate();
    Link link;
    link.displayName = displayName;
    link.generation = ++m_nextGeneration;
    const quint64 generation = link.generation;
    m_links[serial] = std::move(link);
    attempt(serial, generation);
}

void ExtensionConnector::disconnect(const QString& serial)
{
    m_pendingCatalog.erase(serial);
    const auto found = m_links.find(serial);
    if (found == m_links.end())
        return;
    const auto box = std::move(found->second.box);
    m_links.erase(found);
    if (box)
        box->connection.invalidate();
}

void ExtensionConnector::disconnectAll()
{
    QStringList serials;
    for (const auto& [serial, link] : m_links)
        serials.append(serial);
    for (const QString& serial : serials)
        disconnect(serial);
}

bool ExtensionConnector::isConnected(const QString& serial) const
{
    const auto found = m_links.find(serial);
    return found != m_links.end() && found->second.proxy;
}

QStringList ExtensionConnector::connectedSerials() const
{
    QStringList serials;
    for (const auto& [serial, link] : m_links) {
        if (link.proxy)
            serials.append(serial);
    }
    return serials;
}

void ExtensionConnector::attempt(const QString& serial, quint64 generation)
{
    const auto found = m_links.find(serial);
    if (found == m_links.end() || found->second.generation != generation || found->second.box || found->second.opening)
        return;
    found->second.opening = true;
    m_opener->open(
        serial, found->second.displayName,
        [self = QPointer(this), serial, generation](std::shared_ptr<XPCConnectionBox> box, std::optional<SuiteError>) {
            // A connection that reaches no connector any more closes when the box goes.
            postToMain(self, [serial, generation, box = std::move(box)](ExtensionConnector& connector) mutable {
                connector.opened(serial, generation, std::move(box));
            });
        });
}

void ExtensionConnector::opened(const QString& serial, quint64 generation, std::shared_ptr<XPCConnectionBox> box)
{
    const auto found = m_links.find(serial);
    if (found == m_links.end() || found->second.generation != generation) {
        if (box)
            box->connection.invalidate();
        return;
    }
    Link& link = found->second;
    link.opening = false;
    if (!box) {
        retry(serial, generation);
        return;
    }
    platform::XpcConnection& connection = box->connection;
    connection.setExportedObject(phonesxpc::exportPhonesAgent(m_service));
    // The handler lives in the connection the box holds: it keeps only the box's address, as its identity.
    connection.setInvalidationHandler([self = QPointer(this), serial, generation, identity = box.get()] {
        postToMain(self, [serial, generation, identity](ExtensionConnector& connector) {
            connector.ended(serial, generation, identity);
        });
    });
    connection.resume();
    link.box = box;
    link.proxy = connection.isValid();
    link.attempt = 0;
    if (link.proxy) {
        // The first message makes this connection the process's agent link and has it enumerate again.
        sendCatalog(*box, serial);
        qCInfo(lcPhones).noquote() << QStringLiteral("conectado à extensão dos celulares");
    }
}

void ExtensionConnector::sendCatalog(XPCConnectionBox& box, const QString& serial)
{
    if (!phonesxpc::sendCatalogChanged(box.connection, serial))
        qCCritical(lcPhones).noquote() << QStringLiteral("pedido do agente à extensão falhou");
}

void ExtensionConnector::retry(const QString& serial, quint64 generation)
{
    const auto found = m_links.find(serial);
    if (found == m_links.end() || found->second.generation != generation || found->second.retryPending)
        return;
    Link& link = found->second;
    const auto delay = retryDelays[size_t(std::min(link.attempt, int(retryDelays.size()) - 1))];
    link.attempt = std::min(link.attempt + 1, int(retryDelays.size()));
    link.retryPending = true;
    m_schedule(delay, [self = QPointer(this), serial, generation] {
        if (!self)
            return;
        const auto entry = self->m_links.find(serial);
        if (entry == self->m_links.end() || entry->second.generation != generation)
            return;
        entry->second.retryPending = false;
        self->attempt(serial, generation);
    });
}

void ExtensionConnector::ended(const QString& serial, quint64 generation, const XPCConnectionBox* box)
{
    const auto found = m_links.find(serial);
    if (found == m_links.end() || found->second.generation != generation || found->second.box.get() != box)
        return;
    found->second.box.reset();
    found->second.proxy = false;
    qCInfo(lcPhones).noquote() << QStringLiteral(
        "conexão com a extensão dos celulares caiu; espera o aviso dela para reconectar");
}

void ExtensionConnector::logRepeated(const QString& line)
{
    if (const auto admitted = m_repeatedLines.admitLine(line, m_now()))
        qCInfo(lcPhones).noquote() << *admitted;
}

void ExtensionConnector::extensionDidLaunch()
{
    logRepeated(QStringLiteral("aviso da extensão dos celulares recebido"));
    std::vector<std::pair<QString, quint64>> reopen;
    for (auto& [serial, link] : m_links) {
        if (!link.box && !link.opening) {
            link.attempt = 0;
            reopen.emplace_back(serial, link.generation);
        }
    }
    for (const auto& [serial, generation] : reopen)
        attempt(serial, generation);
}

void ExtensionConnector::catalogChanged(const QString& serial)
{
    if (!m_links.contains(serial))
        return;
    if (!m_pendingCatalog.insert(serial).second)
        return;
    m_schedule(catalogDebounce, [self = QPointer(this), serial] {
        if (self)
            self->flushCatalog(serial);
    });
}

void ExtensionConnector::flushCatalog(const QString& serial)
{
    if (m_pendingCatalog.erase(serial) == 0)
        return;
    const auto found = m_links.find(serial);
    if (found == m_links.end())
        return;
    m_service->catalogChanged(serial);
    Link& link = found->second;
    if (link.proxy && link.box) {
        sendCatalog(*link.box, serial);
        return;
    }
    qCInfo(lcPhones).noquote() << QStringLiteral("catálogo mudou sem conexão; o agente sinaliza e conecta");
    const QString displayName = link.displayName;
    const quint64 generation = link.generation;
    const bool idle = !link.box && !link.opening;
    if (idle)
        link.attempt = 0;
    if (m_signalWorkingSet)
        m_signalWorkingSet(serial, displayName);
    if (idle)
        attempt(serial, generation);
}

}  // namespace qv::phones

#include "moc_ExtensionConnector.cpp"
