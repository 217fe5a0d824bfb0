#include "Energy/SystemdPowerHelperRegistrar.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "Energy/PowerHelperApprovalDialog.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::energy {

namespace {

const QString systemdService = QStringLiteral("org.freedesktop.systemd1");
const QString systemdPath = QStringLiteral("/org/freedesktop/systemd1");
const QString systemdManager = QStringLiteral("org.freedesktop.systemd1.Manager");
constexpr int statusTimeoutMs = 2000;
// Long enough for an administrator to type a password into the polkit agent.
constexpr int approvalTimeoutMs = 5 * 60 * 1000;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString errorText(const QDBusError& error)
{
    return error.message().isEmpty() ? error.name() : error.message();
}

QDBusMessage managerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(systemdService, systemdPath, systemdManager, method);
}

}  // namespace

QString SystemdPowerHelperRegistrar::defaultMarkFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvelle");
}

PowerHelperRegistrationStatus SystemdPowerHelperRegistrar::statusFrom(const std::optional<QString>& unitFileState,
                                                                      bool markPresent)
{
    using S = PowerHelperRegistrationStatus;
    static const QStringList allowed{QStringLiteral("enabled"), QStringLiteral("enabled-runtime")};
    static const QStringList awaiting{QStringLiteral("disabled"), QStringLiteral("masked"),
                                      QStringLiteral("masked-runtime")};
    if (!unitFileState)
        return S::notFound;
    const bool isAllowed = allowed.contains(*unitFileState);
    if (!isAllowed && !awaiting.contains(*unitFileState))
        return S::notFound;
    if (!markPresent)
        return S::notRegistered;
    return isAllowed ? S::enabled : S::requiresApproval;
}

SystemdPowerHelperRegistrar::SystemdPowerHelperRegistrar(QString markFolder, QObject* parent)
    : PowerHelperRegistering(parent), m_markFolder(std::move(markFolder))
{
}

SystemdPowerHelperRegistrar::~SystemdPowerHelperRegistrar()
{
    delete m_dialog;
}

QString SystemdPowerHelperRegistrar::markPath() const
{
    return m_markFolder + QStringLiteral("/power-helper.registered");
}

void SystemdPowerHelperRegistrar::refreshStatus()
{
    // One question at a time: its answer is the newest there can be.
    if (m_asking)
        return;
    const auto learned = [this](std::optional<QString> state) {
        const bool changed = !m_stateKnown || state != m_unitFileState;
        m_unitFileState = std::move(state);
        m_stateKnown = true;
        if (changed)
            Q_EMIT statusChanged();
    };
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Told from the event loop, as an answer would be.
        QMetaObject::invokeMethod(
            this, [learned] { learned(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = managerCall(QStringLiteral("GetUnitFileState"));
    call << unitName();
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, statusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, learned] {
        watcher->deleteLater();
        m_asking = false;
        const QDBusMessage answer = watcher->reply();
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() != 1
            || answer.arguments().front().typeId() != QMetaType::QString)
            learned(std::nullopt);
        else
            learned(answer.arguments().front().toString());
    });
}

PowerHelperRegistrationStatus SystemdPowerHelperRegistrar::status()
{
    const auto& state = m_unitFileState;
    struct stat st {};
    const QByteArray mark = qv::FileNameCodec::encode(markPath());
    const bool markPresent = ::lstat(mark.constData(), &st) == 0 && S_ISREG(st.st_mode);
    return statusFrom(state, markPresent);
}

Expected<void, QString> SystemdPowerHelperRegistrar::registerHelper()
{
    if (status() == PowerHelperRegistrationStatus::notFound)
        return Unexpected(QStringLiteral("o serviço %1 não está instalado").arg(unitName()));
    std::optional<QString> thrown;
    const QByteArray target = qv::FileNameCodec::encode(markPath());
    const QByteArray temporary = target + ".tmp";
    if (!QDir().mkpath(m_markFolder)) {
        thrown = QStringLiteral("não foi possível criar %1").arg(m_markFolder);
    } else {
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            thrown = QStringLiteral("não foi possível gravar %1: %2")
                         .arg(qv::FileNameCodec::decode(temporary), errnoText(errno));
        } else {
            const bool synced = ::fsync(fd) == 0;
            const int syncError = errno;
            ::close(fd);
            if (!synced) {
                thrown = QStringLiteral("não foi possível gravar %1: %2")
                             .arg(qv::FileNameCodec::decode(temporary), errnoText(syncError));
                ::unlink(temporary.constData());
            } else if (::rename(temporary.constData(), target.constData()) != 0) {
                thrown = QStringLiteral("não foi possível gravar %1: %2").arg(markPath(), errnoText(errno));
                ::unlink(temporary.constData());
            }
        }
    }
    if (const auto failed = PowerHelperRegistration::failure(thrown, status()))
        return Unexpected(*failed);
    return {};
}

Expected<void, QString> SystemdPowerHelperRegistrar::unregisterHelper()
{
    if (!PowerHelperRegistration::isRegistered(status()))
        return {};
    const QByteArray target = qv::FileNameCodec::encode(markPath());
    if (::unlink(target.constData()) != 0 && errno != ENOENT)
        return Unexpected(QStringLiteral("não foi possível remover %1: %2").arg(markPath(), errnoText(errno)));
    return {};
}

void SystemdPowerHelperRegistrar::openSettings()
{
    if (!m_dialog) {
        m_dialog = new PowerHelperApprovalDialog(enableCommand());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(static_cast<PowerHelperApprovalDialog*>(m_dialog.data()), &PowerHelperApprovalDialog::allowRequested,
                this, &SystemdPowerHelperRegistrar::requestApproval);
        connect(this, &PowerHelperRegistering::approvalFinished,
                static_cast<PowerHelperApprovalDialog*>(m_dialog.data()), &PowerHelperApprovalDialog::approvalFinished);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void SystemdPowerHelperRegistrar::requestApproval()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Told from the event loop, as an answer would be.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT approvalFinished(QStringLiteral("barramento do sistema indisponível")); },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = managerCall(QStringLiteral("EnableUnitFiles"));
    call << QStringList{unitName()} << false << false;
    call.setInteractiveAuthorizationAllowed(true);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, approvalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (watcher->isError()) {
            Q_EMIT approvalFinished(errorText(watcher->error()));
            return;
        }
        startSocket();
    });
}

void SystemdPowerHelperRegistrar::startSocket()
{
    QDBusMessage call = managerCall(QStringLiteral("StartUnit"));
    call << unitName() << QStringLiteral("replace");
    call.setInteractiveAuthorizationAllowed(true);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, approvalTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        Q_EMIT approvalFinished(watcher->isError() ? errorText(watcher->error()) : QString());
    });
}

}  // namespace qv::energy

#include "moc_SystemdPowerHelperRegistrar.cpp"
