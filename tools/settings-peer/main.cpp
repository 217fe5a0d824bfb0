// The other process of multi-process settings tests and benchmarks. Every mode works on the shared suite
// domain of $XDG_CONFIG_HOME and the session key of $XDG_RUNTIME_DIR.
//   write-many PREFIX COUNT   stores COUNT values "PREFIX:i" under "PREFIX.i"; exit 1 if any write failed,
//                             each failed key named on stderr
//   write-until-told PREFIX   stores "PREFIX:i" under "PREFIX.i" for i = 0, 1, ... until a line or the end comes on
//                             stdin, then prints "wrote N failed F" (keys 0 to N+F-1 tried) and exits 1 if any
//                             write failed, each failed key named on stderr
//   shared-watch KEY...       reads the keys through SharedPreferences, prints "ready" to stderr, then
//                             prints each key its change stream yields, one per line
//   observe-latency KEY       watches the shared domain through a SettingsStore; for each new record
//                             {"t": steady nanoseconds} under KEY prints the steady-clock delay in ns
//   call NAME METHOD          calls METHOD of app.quorvelle.Application1 on NAME; prints "ok" or the error
#include <chrono>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonObject>

#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/RerurSettings.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "QuorvelleCore/Settings/SharedPreferences.h"
#include "QuorvelleCore/Settings/UserDefaults.h"

namespace {

void line(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    fflush(stream);
}

int writeMany(const QStringList& args)
{
    bool ok = false;
    const int count = args.value(1).toInt(&ok);
    if (args.size() != 2 || !ok)
        return 2;
    const QString prefix = args.first();
    auto store = qv::KeyValueStore::rerur();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("%1.%2").arg(prefix).arg(i);
        if (!store->set(QStringLiteral("%1:%2").arg(prefix).arg(i).toUtf8(), key)) {
            ++failed;
            line(stderr, QStringLiteral("failed %1").arg(key));
        }
    }
    line(stdout, QStringLiteral("wrote %1 failed %2").arg(count - failed).arg(failed));
    return failed == 0 ? 0 : 1;
}

int writeUntilTold(const QStringList& args)
{
    if (args.size() != 1)
        return 2;
    const QString prefix = args.first();
    auto store = qv::KeyValueStore::rerur();
    int written = 0;
    int failed = 0;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0)
            break;
        const int i = written + failed;
        const QString key = QStringLiteral("%1.%2").arg(prefix).arg(i);
        if (store->set(QStringLiteral("%1:%2").arg(prefix).arg(i).toUtf8(), key)) {
            ++written;
        } else {
            ++failed;
            line(stderr, QStringLiteral("failed %1").arg(key));
        }
    }
    line(stdout, QStringLiteral("wrote %1 failed %2").arg(written).arg(failed));
    return failed == 0 ? 0 : 1;
}

int sharedWatch(const QStringList& keys)
{
    if (keys.isEmpty())
        return 2;
    const auto preferences = qv::RerurSettings::sharedPreferences();
    auto stream = preferences->changes(qApp, [](const QString& key) { line(stdout, key); });
    for (const QString& key : keys)
        preferences->data(key).waitForFinished();
    if (!qv::BusNotificationCenter::session()->sync())
        return 1;
    line(stderr, QStringLiteral("ready"));
    return QCoreApplication::exec();
}

int observeLatency(const QStringList& args)
{
    if (args.size() != 1)
        return 2;
    const QString key = args.first();
    const auto settings = qv::RerurSettings::settingsStore();
    auto last = std::make_shared<qint64>(-1);
    auto observation = settings->observeSharedDomain([store = settings.get(), key, last] {
        const qint64 now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        const auto bytes = store->store().data(key);
        const auto record = bytes ? qv::json::parse(*bytes) : qv::json::Decoded<QJsonValue>();
        const qint64 sent = record ? record->toObject().value(u"t").toInteger(-1) : -1;
        if (sent < 0 || sent == *last)
            return;
        *last = sent;
        line(stdout, QString::number(now - sent));
    });
    if (!qv::BusNotificationCenter::session()->sync())
        return 1;
    line(stderr, QStringLiteral("ready"));
    return QCoreApplication::exec();
}

int call(const QStringList& args)
{
    if (args.size() != 2)
        return 2;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        args.at(0), qv::ApplicationIdentity::objectPath, qv::ApplicationIdentity::interfaceName, args.at(1)));
    if (reply.type() == QDBusMessage::ErrorMessage) {
        line(stdout, reply.errorName());
        return 1;
    }
    line(stdout, QStringLiteral("ok"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("write-many"))
        return writeMany(args.mid(1));
    if (mode == QLatin1String("write-until-told"))
        return writeUntilTold(args.mid(1));
    if (mode == QLatin1String("shared-watch"))
        return sharedWatch(args.mid(1));
    if (mode == QLatin1String("observe-latency"))
        return observeLatency(args.mid(1));
    if (mode == QLatin1String("call"))
        return call(args.mid(1));
    line(stderr,
         QStringLiteral(
             "usage: qv-settings-peer write-many PREFIX COUNT | write-until-told PREFIX | shared-watch KEY... | "
             "observe-latency KEY | call NAME METHOD"));
    return 2;
}
