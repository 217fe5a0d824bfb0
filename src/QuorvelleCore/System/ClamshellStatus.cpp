#include "QuorvelleCore/System/ClamshellStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

namespace qv {

namespace {

constexpr int kLogindTimeoutMs = 1000;

std::optional<QVariantMap> logindProperties()
{
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QVariantMap out;
    for (const char* name : {"LidClosed", "HandleLidSwitch", "BlockInhibited"}) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.freedesktop.login1.Manager") << QString::fromLatin1(name);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kLogindTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        out.insert(QString::fromLatin1(name), reply.arguments().first().value<QDBusVariant>().variant());
    }
    return out;
}

// "state:      closed" in the first lid button that answers.
std::optional<bool> lidFromProc(const QString& procRoot)
{
    QDir lids(procRoot + QLatin1String("/acpi/button/lid"));
    const QStringList buttons = lids.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& button : buttons) {
        QFile state(lids.filePath(button + QLatin1String("/state")));
        if (!state.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = state.readAll();
        if (text.contains("closed"))
            return true;
        if (text.contains("open"))
            return false;
    }
    return std::nullopt;
}

}  // namespace

ClamshellStatus::Sources ClamshellStatus::Sources::system()
{
    return Sources{logindProperties, QStringLiteral("/proc")};
}

ClamshellStatus ClamshellStatus::current(const Sources& sources)
{
    ClamshellStatus status;
    const auto logind = sources.logind ? sources.logind() : std::nullopt;
    if (logind) {
        const QVariant lid = logind->value(QStringLiteral("LidClosed"));
        if (lid.typeId() == QMetaType::Bool)
            status.isClosed = lid.toBool();
        const QVariant handle = logind->value(QStringLiteral("HandleLidSwitch"));
        if (handle.typeId() == QMetaType::QString) {
            static const QStringList sleeping{QStringLiteral("suspend"), QStringLiteral("hibernate"),
                                              QStringLiteral("hybrid-sleep"), QStringLiteral("suspend-then-hibernate")};
            status.causesSleep = sleeping.contains(handle.toString());
        }
        const QVariant blocked = logind->value(QStringLiteral("BlockInhibited"));
        if (blocked.typeId() == QMetaType::QString)
            status.sleepDisabled = blocked.toString().split(u':').contains(QStringLiteral("sleep"));
    }
    if (!status.isClosed)
        status.isClosed = lidFromProc(sources.procRoot);
    return status;
}

}  // namespace qv
