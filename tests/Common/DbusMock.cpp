#include "Common/DbusMock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

namespace qv::test {

namespace {

const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The distribution's interpreter: python3-dbusmock is a Debian package, another python3 on the PATH lacks it.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

}  // namespace

DbusMock::DbusMock(QString busName, QString path, bool onSessionBus)
    : m_busName(std::move(busName)), m_path(std::move(path)), m_onSessionBus(onSessionBus)
{
}

QDBusConnection DbusMock::bus() const
{
    return m_onSessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
}

DbusMock::~DbusMock()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

std::unique_ptr<DbusMock> DbusMock::start(const QStringList& arguments, const QString& busName, const QString& path,
                                          QString* problem, bool onSessionBus)
{
    QDBusConnection bus = onSessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (problem)
            *problem = onSessionBus ? QStringLiteral("no session bus") : QStringLiteral("no system bus");
        return nullptr;
    }
    QDBusServiceWatcher watcher(busName, bus, QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    std::unique_ptr<DbusMock> mock(new DbusMock(busName, path, onSessionBus));
    mock->m_process = std::make_unique<QProcess>();
    mock->m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mock->m_process->setStandardOutputFile(QProcess::nullDevice());
    QStringList command{QStringLiteral("-m"), QStringLiteral("dbusmock")};
    if (!onSessionBus)
        command << QStringLiteral("--system");
    mock->m_process->start(python(), command + arguments);
    if (!mock->m_process->waitForStarted(10000)) {
        if (problem)
            *problem = QStringLiteral("python3 -m dbusmock did not start");
        return nullptr;
    }
    if (!bus.interface()->isServiceRegistered(busName) && !registered.wait(30000)) {
        if (problem)
            *problem = QStringLiteral("dbusmock did not take %1").arg(busName);
        return nullptr;
    }
    return mock;
}

std::unique_ptr<DbusMock> DbusMock::startTemplate(const QString& name, QString* problem)
{
    struct Known {
        const char* name;
        const char* busName;
        const char* path;
        bool onSessionBus;
    };
    static const Known known[] = {
        {"logind", "org.freedesktop.login1", "/org/freedesktop/login1", false},
        {"upower", "org.freedesktop.UPower", "/org/freedesktop/UPower", false},
        {"systemd", "org.freedesktop.systemd1", "/org/freedesktop/systemd1", false},
        {"notification_daemon", "org.freedesktop.Notifications", "/org/freedesktop/Notifications", true},
    };
    for (const Known& k : known) {
        if (name == QLatin1String(k.name))
            return start({QStringLiteral("--template"), name}, QString::fromLatin1(k.busName),
                         QString::fromLatin1(k.path), problem, k.onSessionBus);
    }
    if (problem)
        *problem = QStringLiteral("no such template: %1").arg(name);
    return nullptr;
}

std::unique_ptr<DbusMock> DbusMock::startTemplateFile(const QString& file, const QString& busName, const QString& path,
                                                      QString* problem)
{
    return start({QStringLiteral("--template"), file}, busName, path, problem);
}

std::unique_ptr<DbusMock> DbusMock::startObject(const QString& busName, const QString& path, const QString& interface,
                                                QString* problem)
{
    return start({busName, path, interface}, busName, path, problem);
}

bool DbusMock::addMethod(const QString& interface, const QString& name, const QString& inSignature,
                         const QString& outSignature, const QString& code)
{
    return addMethodAt(m_path, interface, name, inSignature, outSignature, code);
}

bool DbusMock::addMethodAt(const QString& objectPath, const QString& interface, const QString& name,
                           const QString& inSignature, const QString& outSignature, const QString& code)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_busName, objectPath, kMockInterface, QStringLiteral("AddMethod"));
    call << interface << name << inSignature << outSignature << code;
    return bus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

QList<QVariantList> DbusMock::calls(const QString& method)
{
    return callsAt(m_path, method);
}

QList<QVariantList> DbusMock::callsAt(const QString& objectPath, const QString& method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_busName, objectPath, kMockInterface, QStringLiteral("GetMethodCalls"));
    call << method;
    const QDBusMessage answer = bus().call(call, QDBus::Block, 10000);
    QList<QVariantList> out;
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return out;
    const QDBusArgument list = answer.arguments().front().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong stamp = 0;
        QVariantList args;
        list.beginStructure();
        list >> stamp;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            args.append(value.variant());
        }
        list.endArray();
        list.endStructure();
        out.append(args);
    }
    list.endArray();
    return out;
}

int DbusMock::callCount(const QString& method)
{
    return int(calls(method).size());
}

void DbusMock::clearCalls()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(m_busName, m_path, kMockInterface, QStringLiteral("ClearCalls"));
    bus().call(call, QDBus::Block, 10000);
}

bool DbusMock::emitSignal(const QString& interface, const QString& name, const QString& signature,
                          const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, m_path, kMockInterface, QStringLiteral("EmitSignal"));
    call << interface << name << signature << QVariant(args);
    return bus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace qv::test
