#include "PowerHelperDaemon/LogindSleepBlocker.h"

#include <thread>

#include <fcntl.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

namespace qv::powerhelper {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

qint32 logindErrorCode(const QString& errorName)
{
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.AccessDenied")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"))
        return 1;
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return 2;
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return SleepBlockerError::timedOut;
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return SleepBlockerError::launchFailed;
    return 3;
}

LogindSleepBlocker::LogindSleepBlocker(QDBusConnection bus) : LogindSleepBlocker(std::move(bus), Timing()) {}

LogindSleepBlocker::LogindSleepBlocker(QDBusConnection bus, Timing timing) : m_bus(std::move(bus)), m_timing(timing) {}

LogindSleepBlocker::~LogindSleepBlocker() = default;

qv::Expected<bool, qint32> LogindSleepBlocker::listsOurs()
{
    if (!m_bus.isConnected())
        return qv::Unexpected(SleepBlockerError::launchFailed);
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("ListInhibitors"));
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, int(m_timing.callTimeout.count()));
    if (answer.type() != QDBusMessage::ReplyMessage)
        return qv::Unexpected(logindErrorCode(answer.errorName()));
    if (answer.arguments().size() != 1 || !answer.arguments().front().canConvert<QDBusArgument>())
        return qv::Unexpected(qint32(3));
    const QDBusArgument list = answer.arguments().front().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssuu)"))
        return qv::Unexpected(qint32(3));
    bool found = false;
    list.beginArray();
    while (!list.atEnd()) {
        QString entryWhat;
        QString entryWho;
        QString entryWhy;
        QString entryMode;
        uint uid = 0;
        uint pid = 0;
        list.beginStructure();
        list >> entryWhat >> entryWho >> entryWhy >> entryMode >> uid >> pid;
        list.endStructure();
        // By who, what and mode: the pid may be anyone's (a mock records a fixed one).
        if (entryWho == QLatin1String(who) && entryMode == QLatin1String(mode)
            && entryWhat.split(QLatin1Char(':')).contains(QLatin1String("sleep")))
            found = true;
    }
    list.endArray();
    return found;
}

qv::Expected<void, SleepBlockerError> LogindSleepBlocker::checkBack(bool wanted)
{
    // A list that cannot be asked for gives the asking's own code; one that never agrees gives -3.
    qint32 code = SleepBlockerError::readbackMismatch;
    for (int attempt = 0; attempt < m_timing.attempts; ++attempt) {
        const auto listed = listsOurs();
        if (listed && *listed == wanted)
            return {};
        code = listed ? SleepBlockerError::readbackMismatch : listed.error();
        if (code == SleepBlockerError::launchFailed)
            break;
        std::this_thread::sleep_for(m_timing.pause);
    }
    return qv::Unexpected(SleepBlockerError{code});
}

qv::Expected<void, SleepBlockerError> LogindSleepBlocker::engage()
{
    const std::lock_guard lock(m_mutex);
    if (!m_lock) {
        if (!m_bus.isConnected())
            return qv::Unexpected(SleepBlockerError{SleepBlockerError::launchFailed});
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
        call << QString::fromLatin1(what) << QString::fromLatin1(who) << QString::fromUtf8(why)
             << QString::fromLatin1(mode);
        const QDBusMessage answer = m_bus.call(call, QDBus::Block, int(m_timing.callTimeout.count()));
        if (answer.type() != QDBusMessage::ReplyMessage)
            return qv::Unexpected(SleepBlockerError{logindErrorCode(answer.errorName())});
        const QVariant first = answer.arguments().value(0);
        if (!first.canConvert<QDBusUnixFileDescriptor>())
            return qv::Unexpected(SleepBlockerError{3});
        const QDBusUnixFileDescriptor descriptor = first.value<QDBusUnixFileDescriptor>();
        // The message's copy closes with it; ours must outlive it.
        const int fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        if (fd < 0)
            return qv::Unexpected(SleepBlockerError{3});
        m_lock = std::make_unique<qv::UniqueFd>(fd);
    }
    return checkBack(true);
}

qv::Expected<void, SleepBlockerError> LogindSleepBlocker::release()
{
    const std::lock_guard lock(m_mutex);
    m_lock.reset();
    return checkBack(false);
}

std::optional<bool> LogindSleepBlocker::isEngaged()
{
    const std::lock_guard lock(m_mutex);
    const auto listed = listsOurs();
    return listed ? std::optional<bool>(*listed) : std::nullopt;
}

}  // namespace qv::powerhelper
