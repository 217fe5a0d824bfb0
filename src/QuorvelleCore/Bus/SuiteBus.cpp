#include "QuorvelleCore/Bus/SuiteBus.h"

#include <algorithm>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QFileInfo>
#include <QTimer>

#include "Platform/ChildProcess.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Foundation/Log.h"

#ifndef QV_AGENT_INSTALL_PATH
#define QV_AGENT_INSTALL_PATH "/usr/local/bin/quorvelle"
#endif

namespace qv {
namespace {

QDBusMessage applicationCall(const QString& bundleIdentifier, const QString& method)
{
    return QDBusMessage::createMethodCall(bundleIdentifier, ApplicationIdentity::objectPath,
                                          ApplicationIdentity::interfaceName, method);
}

/// Waits for one name to appear or vanish; finishes once and then deletes itself.
void watchName(const QString& name, bool forOwner, std::chrono::milliseconds timeout, QObject* context,
               std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* watcher = new QDBusServiceWatcher(
        name, bus, forOwner ? QDBusServiceWatcher::WatchForRegistration : QDBusServiceWatcher::WatchForUnregistration,
        context);
    auto* timer = new QTimer(watcher);
    timer->setSingleShot(true);
    auto finish = [watcher, done = std::move(done)](bool reached) mutable {
        if (!done)
            return;
        auto f = std::exchange(done, {});
        watcher->deleteLater();
        f(reached);
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    QObject::connect(watcher,
                     forOwner ? &QDBusServiceWatcher::serviceRegistered : &QDBusServiceWatcher::serviceUnregistered,
                     watcher, [shared](const QString&) { (*shared)(true); });
    QObject::connect(timer, &QTimer::timeout, watcher, [shared] { (*shared)(false); });
    timer->start(timeout);
    // The watch is in place before this check, so a change in between is seen by one of the two.
    const bool owned = bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    if (owned == forOwner)
        QTimer::singleShot(0, watcher, [shared] { (*shared)(true); });
}

}  // namespace

QString SuiteBus::installedAgentPath()
{
    return QStringLiteral(QV_AGENT_INSTALL_PATH);
}

bool SuiteBus::isRunning(const QString& bundleIdentifier)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(bundleIdentifier).value();
}

bool SuiteBus::activate(const QString& bundleIdentifier)
{
    return QDBusConnection::sessionBus().send(applicationCall(bundleIdentifier, QStringLiteral("Activate")));
}

void SuiteBus::activateAndAwait(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                                std::function<void(bool)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const auto bound = int(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, 10 * 60 * 1000));
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(applicationCall(bundleIdentifier, QStringLiteral("Activate")), bound), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context, [watcher, bundleIdentifier, done = std::move(done)] {
            watcher->deleteLater();
            const bool answered = !watcher->isError();
            if (!answered)
                qCCritical(lcShell).noquote()
                    << QStringLiteral("%1 não veio à frente: %2").arg(bundleIdentifier, watcher->error().message());
            if (done)
                done(answered);
        });
}

bool SuiteBus::open(const QString& bundleIdentifier, const QStringList& paths)
{
    QDBusMessage call = applicationCall(bundleIdentifier, QStringLiteral("Open"));
    call << FileNameCodec::toBusTexts(paths);
    return QDBusConnection::sessionBus().send(call);
}

void SuiteBus::waitForOwner(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                            std::function<void(bool)> done)
{
    watchName(bundleIdentifier, true, timeout, context, std::move(done));
}

void SuiteBus::quit(const QString& bundleIdentifier, std::chrono::milliseconds timeout, QObject* context,
                    std::function<void(bool)> done)
{
    watchName(bundleIdentifier, false, timeout, context, std::move(done));
    QDBusConnection::sessionBus().send(applicationCall(bundleIdentifier, QStringLiteral("Quit")));
}

Expected<qint64, QString> SuiteBus::launch(const QString& program, const QStringList& arguments)
{
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return Unexpected(QStringLiteral("%1 não é um programa executável").arg(program));
    const auto pid = platform::ChildProcess::startDetached(program, {arguments});
    if (!pid)
        return Unexpected(QStringLiteral("%1 não pôde ser iniciado").arg(program));
    return *pid;
}

}  // namespace qv
