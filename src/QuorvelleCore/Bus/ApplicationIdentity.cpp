#include "QuorvelleCore/Bus/ApplicationIdentity.h"

#include <mutex>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "QuorvelleCore/Bus/ApplicationBusInterface.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv {
namespace {

std::mutex g_lock;
QString g_processBundleIdentifier;

}  // namespace

QString ApplicationIdentity::processBundleIdentifier()
{
    std::lock_guard lock(g_lock);
    return g_processBundleIdentifier;
}

void ApplicationIdentity::setProcessBundleIdentifier(const QString& bundleIdentifier)
{
    std::lock_guard lock(g_lock);
    g_processBundleIdentifier = bundleIdentifier;
}

ApplicationIdentity::ApplicationIdentity(QString bundleIdentifier, QObject* parent)
    : QObject(parent), m_bundleIdentifier(std::move(bundleIdentifier))
{
    m_interface =
        new ApplicationBusInterface(m_bundleIdentifier,
                                    {[this] { Q_EMIT activateRequested(); }, [this] { Q_EMIT quitRequested(); },
                                     [this](const QStringList& paths) { Q_EMIT openRequested(paths); },
                                     [this](QuitReply reply) { Q_EMIT quitReplyRequested(std::move(reply)); }},
                                    this);
}

ApplicationIdentity::~ApplicationIdentity()
{
    release();
}

void ApplicationIdentity::refuseOpen(const QString& message)
{
    m_interface->refuseOpen(message);
}

void ApplicationIdentity::setEnding(bool ending)
{
    m_interface->setEnding(ending);
}

void ApplicationIdentity::takeQuitReplies()
{
    m_interface->takeQuitReplies();
}

Expected<void, ApplicationIdentity::ClaimError> ApplicationIdentity::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCCritical(lcShell).noquote()
            << QStringLiteral("aplicação %1: sem barramento de sessão").arg(m_bundleIdentifier);
        return Unexpected(ClaimError::noBus);
    }
    // The object first, so that whoever sees the name can already call it.
    if (!m_exported) {
        if (!bus.registerObject(objectPath, m_interface, QDBusConnection::ExportScriptableSlots))
            return Unexpected(ClaimError::refused);
        m_exported = true;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        m_bundleIdentifier, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Unexpected(ClaimError::refused);
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return Unexpected(ClaimError::alreadyRunning);
    m_claimed = true;
    return {};
}

void ApplicationIdentity::release()
{
    if (!m_exported && !m_claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (m_claimed && bus.isConnected())
        bus.interface()->unregisterService(m_bundleIdentifier);
    if (m_exported)
        bus.unregisterObject(objectPath);
    m_claimed = m_exported = false;
}

}  // namespace qv

#include "moc_ApplicationIdentity.cpp"
