#include "Common/PowerMocks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace qv::test {

std::unique_ptr<DbusMock> startSystemdWithUnit(const QString& unit, const QString& unitState, QString* problem)
{
    auto systemd = DbusMock::startTemplate(QStringLiteral("systemd"), problem);
    if (!systemd)
        return nullptr;
    QDBusMessage add =
        QDBusMessage::createMethodCall(systemd->busName(), systemd->path(), QStringLiteral("org.freedesktop.DBus.Mock"),
                                       QStringLiteral("AddMockUnit"));
    add << unit;
    const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");
    if (QDBusConnection::systemBus().call(add, QDBus::Block, 10000).type() != QDBusMessage::ReplyMessage
        || !systemd->addMethod(manager, QStringLiteral("GetUnitFileState"), QStringLiteral("s"), QStringLiteral("s"),
                               QStringLiteral("ret = getattr(self, 'qv_state', '%1')").arg(unitState))
        || !systemd->addMethod(manager, QStringLiteral("EnableUnitFiles"), QStringLiteral("asbb"),
                               QStringLiteral("ba(sss)"),
                               QStringLiteral("self.qv_state = 'enabled'; ret = (False, [])"))) {
        if (problem)
            *problem = QStringLiteral("the systemd mock refused the unit %1 or its methods").arg(unit);
        return nullptr;
    }
    return systemd;
}

int ourInhibitors(DbusMock& logind)
{
    const auto answer = QDBusConnection::systemBus().call(
        QDBusMessage::createMethodCall(logind.busName(), logind.path(),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("ListInhibitors")),
        QDBus::Block, 10000);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return -1;
    int ours = 0;
    const auto list = answer.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        ours += who == QLatin1String("Quorvelle") ? 1 : 0;
    }
    list.endArray();
    return ours;
}

}  // namespace qv::test
