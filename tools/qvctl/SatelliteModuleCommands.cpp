// mime, handlers and satellites: default applications, the default-handler registrar over the suite domain, and
// the agent's satellite modules (the explorer's folder picker).
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include "Commands.h"
#include "Platform/ApplicationLibrary.h"
#include "QuorvelleCore/Bus/ApplicationIdentity.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/SuiteBus.h"
#include "QuorvelleCore/Satellites/BusSatelliteProcessControl.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "Satellites/ExplorerFolderPicker.h"
#include "Satellites/WorkspaceHandlerRegistrar.h"
#include "WindowKit/TimerDelayScheduler.h"

namespace qvctl {

namespace {

using qv::satellites::DefaultHandlerError;

int mimeDefault(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    qv::platform::ApplicationLibrary library;
    library.refresh();
    const auto entry = library.defaultFor(args.first());
    out(entry ? entry->id + QLatin1String(".desktop") : QStringLiteral("none"));
    return 0;
}

const qv::SatelliteDescriptor& handlerApplication(const QStringList& args)
{
    if (args.size() != 1)
        wrongLine();
    if (args.first() == QLatin1String("notes"))
        return qv::SatelliteDescriptor::notes();
    if (args.first() == QLatin1String("paint"))
        return qv::SatelliteDescriptor::paint();
    bad(QStringLiteral("unknown application '%1'").arg(args.first()));
}

int handlersAnswer(const qv::satellites::DefaultHandlerRegistering::Result& result)
{
    // The settings store announces what it saved; the announcement must leave before the program does.
    qv::BusNotificationCenter::session()->sync();
    if (!result) {
        out(DefaultHandlerError::kindName(result.error().kind) + u' ' + result.error().payload);
        return 1;
    }
    out(QStringLiteral("ok"));
    return 0;
}

int handlersMakeDefault(const QStringList& args)
{
    const qv::SatelliteDescriptor& descriptor = handlerApplication(args);
    qv::satellites::WorkspaceHandlerRegistrar registrar;
    return handlersAnswer(QCoro::waitFor(registrar.makeDefault(descriptor)));
}

int handlersRestore(const QStringList& args)
{
    const qv::SatelliteDescriptor& descriptor = handlerApplication(args);
    qv::satellites::WorkspaceHandlerRegistrar registrar;
    return handlersAnswer(QCoro::waitFor(registrar.restorePreviousDefault(descriptor)));
}

// Timer delays that end the event loop once the last scheduled task has run.
class FinishingDelays final : public qv::windowkit::DelayScheduler {
public:
    qv::Subscription schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        ++m_pending;
        return m_timers.schedule(delay, [this, task = std::move(task)] {
            task();
            if (--m_pending == 0)
                QCoreApplication::quit();
        });
    }
    int pending() const { return m_pending; }

private:
    qv::windowkit::TimerDelayScheduler m_timers;
    int m_pending = 0;
};

// Activate() awaited: the explorer checks the caller's uid on the bus, which it cannot once this program has ended.
bool activateAndWait(const QString& bundleID)
{
    auto call = QDBusMessage::createMethodCall(bundleID, qv::ApplicationIdentity::objectPath,
                                               qv::ApplicationIdentity::interfaceName, QStringLiteral("Activate"));
    call.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

int satellitesPickFolder(const QStringList& args)
{
    if (!args.isEmpty())
        return wrongLine();
    auto delays = std::make_shared<FinishingDelays>();
    qv::satellites::ExplorerFolderPicker picker(qv::satellites::ExplorerFolderPicker::Services{
        qv::SatelliteLocations::standard(), std::make_shared<qv::BusSatelliteProcessControl>(), delays,
        qv::SignedChannel::rerur(), &qv::SuiteBus::isRunning, &activateAndWait});
    bool failed = false;
    picker.request(qv::satellites::ExplorerFolderPicker::Target::startFolder,
                   qv::SatelliteDescriptor::explorer().bundleID, [&failed] {
                       failed = true;
                       QCoreApplication::quit();
                   });
    if (!failed) {
        // A start that failed reports on the next turn of the loop, before this one.
        if (delays->pending() == 0)
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    qv::BusNotificationCenter::session()->sync();
    if (failed) {
        out(QStringLiteral("failure"));
        return 1;
    }
    return 0;
}

const Verb kMimeVerbs[] = {
    {"default", "TYPE   the default application's desktop-file id, or \"none\"", mimeDefault},
};

const Verb kHandlersVerbs[] = {
    {"make-default", "notes|paint   \"ok\", or the error's kind and payload (exit 1)", handlersMakeDefault},
    {"restore", "notes|paint   \"ok\", or the error's kind and payload (exit 1)", handlersRestore},
};

const Verb kSatellitesVerbs[] = {
    {"pick-folder", "   asks the explorer for its start-folder picker; \"failure\" (exit 1) when it cannot be reached",
     satellitesPickFolder},
};

}  // namespace

Subcommand mimeSubcommand()
{
    return {"mime", "default applications of MIME types", {kMimeVerbs}};
}

Subcommand handlersSubcommand()
{
    return {"handlers", "the default-handler registrar over the suite domain", {kHandlersVerbs}};
}

Subcommand satellitesSubcommand()
{
    return {"satellites", "the agent's satellite modules", {kSatellitesVerbs, satellitePaneVerbs()}};
}

}  // namespace qvctl
