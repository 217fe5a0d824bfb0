#include "Phones/ExtensionLaunch.h"

#include <QThreadPool>

#include "Phones/ExtensionSocket.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

FileProviderServiceOpener::FileProviderServiceOpener(QString registryPath) : m_registryPath(std::move(registryPath)) {}

void FileProviderServiceOpener::open(const QString& serial, const QString& displayName, Completion completion)
{
    Q_UNUSED(displayName);
    QThreadPool::globalInstance()->start(
        [path = m_registryPath, serial, completion = std::move(completion)] { openNow(path, serial, completion); });
}

void FileProviderServiceOpener::openNow(const QString& registryPath, const QString& serial,
                                        const Completion& completion)
{
    const auto entries = DomainRegistry::read(registryPath);
    const DomainEntry* entry = nullptr;
    if (entries) {
        for (const DomainEntry& e : *entries)
            entry = e.serial == serial ? &e : entry;
    }
    if (!entry) {
        completion(nullptr, SuiteError{DomainErrors::fileProviderDomain, DomainErrors::providerNotFound,
                                       QStringLiteral("domínio desconhecido")});
        return;
    }
    auto connection = ExtensionSocket::connect(entry->socketPath);
    if (!connection) {
        completion(nullptr,
                   SuiteError{DomainErrors::fileProviderDomain, DomainErrors::serverUnreachable, connection.error()});
        return;
    }
    completion(std::make_shared<XPCConnectionBox>(std::move(*connection)), std::nullopt);
}

DarwinLaunchObserver::DarwinLaunchObserver(QString name, std::shared_ptr<NotificationCenter> center, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_center(std::move(center))
{
}

DarwinLaunchObserver::~DarwinLaunchObserver() = default;

void DarwinLaunchObserver::start(std::function<void()> action)
{
    if (m_subscription.isActive())
        return;
    if (!m_center)
        m_center = BusNotificationCenter::session();
    m_subscription = m_center->observe(m_name, this, [action = std::move(action)](const QString&) { action(); });
    if (!m_subscription.isActive())
        qCCritical(lcPhones).noquote()
            << QStringLiteral("não foi possível escutar o aviso da extensão (status %1)").arg(1);
}

}  // namespace qv::phones

#include "moc_ExtensionLaunch.cpp"
