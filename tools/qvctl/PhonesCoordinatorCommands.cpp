// qvctl phones coordinator SCRIPT.json: the phone domain coordinator over the in-memory device watcher and domain
// registrar, a recording opener of the file-domain processes' service, a settings store in memory and a manual
// clock. Each step runs to its end (the coordinator's work queue empty, everything it posted delivered, the
// connector's catalogue debounce run out) and prints one line of what happened in it. Format in `qvctl phones
// --help`; a malformed script exits 2, a step that does not end within a minute prints its "error" and exits 1.
#include <limits>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Commands.h"
#include "FutureWait.h"
#include "Phones/ExtensionConnector.h"
#include "Phones/FakeDeviceWatcher.h"
#include "Phones/FakeDomainRegistrar.h"
#include "Phones/PhoneDomainCoordinator.h"
#include "Phones/PhonesService.h"
#include "Phones/RecordingServiceOpener.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesScriptJson.h"
#include "PhonesScriptPhones.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Sha256.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

namespace qvctl {

namespace {

using namespace std::chrono_literals;
using qv::phones::PhoneDomainCoordinator;
using qv::phonescore::DeviceIdentity;

constexpr auto kCoBound = 60s;
/// The most a script moves a clock in one step: a day.
constexpr quint64 kCoMaxMs = 24ull * 3600 * 1000;

struct CoPhone {
    DeviceIdentity identity;
    phonescript::PhoneTree tree;
};

/// Everything one run drives and reads.
struct CoRun {
    QHash<QString, CoPhone> phones;
    qv::phones::ManualSchedule timers;
    qv::phones::ManualSchedule linkTimers;
    std::shared_ptr<qv::phones::FakeDomainRegistrar> registrar;
    std::shared_ptr<qv::phones::RecordingServiceOpener> opener;
    std::shared_ptr<qv::phones::PhonesService> service;
    PhoneDomainCoordinator* coordinator = nullptr;
    qv::phones::FakeDeviceWatcher* watcher = nullptr;
    /// Each serial's connections, in the order it was plugged.
    QHash<QString, QList<std::shared_ptr<qv::phones::FakePhoneEvents>>> connections;
    QJsonArray signals;
    QJsonArray workingSets;
    int writes = 0;
};

QString coStateName(qv::phones::HandsetProviderState state)
{
    switch (state) {
    case qv::phones::HandsetProviderState::unknown:
        return u"unknown"_qs;
    case qv::phones::HandsetProviderState::enabled:
        return u"enabled"_qs;
    case qv::phones::HandsetProviderState::disabled:
        return u"disabled"_qs;
    }
    return {};
}

/// The connection of a step's phone: the one its "connection" counts (from 1, in plugging order), else the last.
std::shared_ptr<qv::phones::FakePhoneEvents> coConnection(const CoRun& run, const QJsonObject& step, const char* key)
{
    const QString serial = phonescript::text(step, key);
    const auto connections = run.connections.value(serial);
    if (connections.isEmpty())
        bad(QStringLiteral("%1: \"%2\" was never plugged").arg(QLatin1String(key), serial));
    if (!step.contains(u"connection"))
        return connections.last();
    const auto n = phonescript::unsignedNumber(step.value(u"connection"), quint64(connections.size()), "connection");
    if (n == 0)
        bad(QStringLiteral("connection: from 1"));
    return connections.at(qsizetype(n - 1));
}

QList<qv::phones::DeviceCatalog::Storage> coStorages(const QJsonValue& v)
{
    if (!v.isArray())
        bad(QStringLiteral("list: a list of {\"name\", \"capacity\"?, \"free\"?}"));
    QList<qv::phones::DeviceCatalog::Storage> storages;
    quint32 id = 0x10001;
    for (const QJsonValue& each : v.toArray()) {
        const QJsonObject s = phonescript::object(each, "storage");
        qv::phones::DeviceCatalog::Storage storage{id, phonescript::text(s, "name"), std::nullopt, std::nullopt};
        id += 0x10000;
        constexpr quint64 max = std::numeric_limits<quint64>::max();
        if (s.contains(u"capacity"))
            storage.capacity = phonescript::unsignedNumber(s.value(u"capacity"), max, "capacity");
        if (s.contains(u"free"))
            storage.free = phonescript::unsignedNumber(s.value(u"free"), max, "free");
        storages.append(storage);
    }
    return storages;
}

void coStep(CoRun& run, const QJsonObject& step, int index)
{
    PhoneDomainCoordinator& coordinator = *run.coordinator;
    if (const auto event = phonescript::driverEvent(step)) {
        coConnection(run, step, event->key)->emit(event->event);
    } else if (step.contains(u"storages")) {
        const auto storages = coStorages(step.value(u"list"));
        coConnection(run, step, "storages")->emitSpace(storages);
    } else if (step.contains(u"plug")) {
        const QString serial = phonescript::text(step, "plug");
        const auto phone = run.phones.constFind(serial);
        if (phone == run.phones.cend())
            bad(QStringLiteral("plug: \"%1\" is not among the script's phones").arg(serial));
        auto backend = phone->tree.phone(phone->identity.kind);
        run.connections[serial].append(run.watcher->plug(phone->identity, std::move(backend)));
    } else if (step.contains(u"unplug")) {
        const QString serial = phonescript::text(step, "unplug");
        if (!run.phones.contains(serial))
            bad(QStringLiteral("unplug: \"%1\" is not among the script's phones").arg(serial));
        run.watcher->unplug(serial);
    } else if (step.contains(u"enable")) {
        coordinator.enable();
    } else if (step.contains(u"suspend")) {
        coordinator.suspend();
    } else if (step.contains(u"disable")) {
        coordinator.disable();
    } else if (step.contains(u"refreshExtensionState")) {
        coordinator.refreshExtensionState();
    } else if (step.contains(u"refreshCatalogs")) {
        coordinator.refreshCatalogs();
    } else if (step.contains(u"advance")) {
        run.timers.advance(
            std::chrono::milliseconds(phonescript::unsignedNumber(step.value(u"advance"), kCoMaxMs, "advance")));
    } else if (step.contains(u"failNextRegister")) {
        run.registrar->failNextRegister();
    } else if (step.contains(u"userEnabled")) {
        run.registrar->setUserEnabled(phonescript::boolean(step, "userEnabled", true));
    } else if (step.contains(u"preserve")) {
        run.registrar->preserveOnRemove(phonescript::text(step, "preserve"), phonescript::text(step, "location"));
    } else if (step.contains(u"confirm")) {
        const QByteArray bytes = phonescript::contents(step);
        run.service->recordUpload(phonescript::text(step, "confirm"),
                                  qv::phonescore::PhonePath(phonescript::names(step.value(u"path"), "path")),
                                  qint64(bytes.size()), qv::Sha256::digest(bytes));
    } else {
        bad(QStringLiteral("step %1: plug, unplug, catalogReady, catalogChanged, accessRestriction, removed, storages, "
                           "enable, suspend, disable, refreshExtensionState, refreshCatalogs, advance, "
                           "failNextRegister, userEnabled, preserve or confirm")
                .arg(index));
    }
}

/// Runs the event loop until the coordinator's queue is empty and everything posted before that has run; false
/// past the bound.
bool coSettle(const PhoneDomainCoordinator& coordinator, const QDeadlineTimer& deadline)
{
    // Sleeps in the event loop: processEvents with a time ignores WaitForMoreEvents and would spin a core.
    const auto left = [&deadline] { return std::chrono::milliseconds(deadline.remainingTime()); };
    for (;;) {
        if (!runEventsUntil([&coordinator] { return coordinator.isIdle(); }, left()))
            return false;
        // Driver events, storage reports and the links' completions were posted before this mark, so they run first.
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        if (!runEventsUntil([&reached] { return reached; }, left()))
            return false;
        if (coordinator.isIdle())
            return true;
    }
}

/// How many catalogue changes the phones service counted for each serial.
QHash<QString, qint64> coPushes(const CoRun& run)
{
    QHash<QString, qint64> counts;
    for (auto phone = run.phones.cbegin(); phone != run.phones.cend(); ++phone)
        counts.insert(phone.key(), run.service->anchor(phone.key()).section(u'-', 1).toLongLong());
    return counts;
}

QHash<QString, int> coRefreshes(const CoRun& run)
{
    QHash<QString, int> counts;
    for (auto c = run.connections.cbegin(); c != run.connections.cend(); ++c) {
        int sum = 0;
        for (const auto& events : c.value())
            sum += events->refreshes();
        counts.insert(c.key(), sum);
    }
    return counts;
}

QStringList coSorted(QStringList serials)
{
    serials.sort();
    return serials;
}

int phonesCoordinator(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones coordinator"), args[0]);
    if (!script)
        bad(QStringLiteral("coordinator: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    CoRun run;
    const auto identities = phonescript::identities(root);
    for (const QJsonValue& v : root.value(u"phones").toArray()) {
        const QJsonObject phone = v.toObject();
        const QString serial = phone.value(u"serial").toString();
        run.phones.insert(serial, CoPhone{identities.value(serial), phonescript::phoneTree(phone)});
    }
    const QStringList existing =
        root.contains(u"existing") ? phonescript::names(root.value(u"existing"), "existing") : QStringList();
    const auto grace = root.contains(u"grace") ? std::chrono::nanoseconds(std::chrono::milliseconds(
                           phonescript::unsignedNumber(root.value(u"grace"), kCoMaxMs, "grace")))
                                               : PhoneDomainCoordinator::removalGrace;
    if (!root.value(u"steps").isArray())
        bad(QStringLiteral("steps: a list"));

    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("qvctl phones coordinator: no temporary folder"));
        return 1;
    }
    run.registrar = std::make_shared<qv::phones::FakeDomainRegistrar>(existing);
    run.opener = std::make_shared<qv::phones::RecordingServiceOpener>();
    run.service = std::make_shared<qv::phones::PhonesService>(qv::phones::IdentityStore(work.filePath(u"ids"_qs)),
                                                              work.filePath(u"transfer"_qs),
                                                              qv::phones::ThumbnailRendering::none());
    qv::SettingsStore settings(std::make_shared<qv::InMemoryStore>(), qv::PreferencesChanged::notificationName,
                               qv::SignedChannel::fixed(std::nullopt, std::make_shared<qv::LocalNotificationCenter>()));
    const auto counting = settings.observe(qv::ConnectedPhones::key, [&run] { ++run.writes; });

    auto watcher = std::make_unique<qv::phones::FakeDeviceWatcher>();
    run.watcher = watcher.get();
    auto connector = std::make_unique<qv::phones::ExtensionConnector>(
        run.service, run.opener, run.linkTimers.schedule(),
        [&run](const QString& serial, const QString&) {
            run.workingSets.append(qv::json::orderedObject({{u"signal"_qs, serial}}));
        },
        nullptr);
    auto coordinator = std::make_unique<PhoneDomainCoordinator>(
        settings, PhoneDomainCoordinator::Collaborators{std::move(watcher), run.registrar, run.service,
                                                        std::move(connector), run.timers.schedule(), grace, nullptr});
    run.coordinator = coordinator.get();
    coordinator->setCallbacks({
        .onDeviceEvent =
            [&run](const DeviceIdentity& identity, const qv::phones::ICCameraDriver::Event& event) {
                run.signals.append(qv::json::orderedObject(
                    {{u"deviceEvent"_qs, phonescript::driverEventJson(identity.serial, event)}}));
            },
        .onConnectionEnded =
            [&run](const QString& serial) {
                run.signals.append(qv::json::orderedObject({{u"connectionEnded"_qs, serial}}));
            },
        .onExtensionStateChanged =
            [&run](qv::phones::HandsetProviderState state) {
                run.signals.append(qv::json::orderedObject({{u"extensionState"_qs, coStateName(state)}}));
            },
        .onUploadsPreserved =
            [&run](const qv::phones::PreservedUploads& uploads) {
                run.signals.append(qv::json::orderedObject(
                    {{u"uploadsPreserved"_qs,
                      qv::json::orderedObject({{u"location"_qs, uploads.location},
                                               {u"deviceName"_qs, uploads.deviceName},
                                               {u"onDevice"_qs, phonescript::confirmations(uploads.onDevice)}})}}));
            },
    });

    int index = 0;
    bool failed = false;
    for (const QJsonValue& v : root.value(u"steps").toArray()) {
        const QJsonObject step = phonescript::object(v, "step");
        const size_t callsBefore = run.registrar->calls().size();
        const size_t opensBefore = run.opener->opens().size();
        const auto pushesBefore = coPushes(run);
        const auto refreshesBefore = coRefreshes(run);
        run.signals = {};
        run.workingSets = {};
        run.writes = 0;

        coStep(run, step, index);
        const QDeadlineTimer deadline(kCoBound);
        bool settled = coSettle(*coordinator, deadline);
        if (settled) {
            // The connector's own timers: its catalogue debounce runs out within the step.
            run.linkTimers.advance(qv::phones::ExtensionConnector::catalogDebounce);
            settled = coSettle(*coordinator, deadline);
        }

        QJsonArray registrar;
        const auto calls = run.registrar->calls();
        for (size_t i = callsBefore; i < calls.size(); ++i) {
            const bool registering = calls[i].kind == qv::phones::FakeDomainRegistrar::Call::Kind::registerDomain;
            registrar.append(qv::json::orderedObject({{registering ? u"register"_qs : u"remove"_qs, calls[i].serial}}));
        }
        QJsonArray connectorCalls;
        const auto opens = run.opener->opens();
        for (size_t i = opensBefore; i < opens.size(); ++i)
            connectorCalls.append(
                qv::json::orderedObject({{u"open"_qs, opens[i].serial}, {u"name"_qs, opens[i].displayName}}));
        const auto pushesAfter = coPushes(run);
        for (const QString& serial : coSorted(pushesAfter.keys())) {
            for (qint64 n = pushesBefore.value(serial); n < pushesAfter.value(serial); ++n)
                connectorCalls.append(qv::json::orderedObject({{u"push"_qs, serial}}));
        }
        for (const QJsonValue& signal : std::as_const(run.workingSets))
            connectorCalls.append(signal);
        QStringList refreshed;
        const auto refreshesAfter = coRefreshes(run);
        for (const QString& serial : coSorted(refreshesAfter.keys())) {
            if (refreshesAfter.value(serial) > refreshesBefore.value(serial))
                refreshed.append(serial);
        }
        QJsonArray timers;
        for (const auto due : run.timers.pending())
            timers.append(qint64(std::chrono::duration_cast<std::chrono::milliseconds>(due).count()));
        const auto stored = settings.store().data(qv::ConnectedPhones::key);
        const QJsonValue published = stored ? QJsonDocument::fromJson(*stored).object() : QJsonValue();

        QList<std::pair<QString, QJsonValue>> line{
            {u"step"_qs, index++},
            {u"registrar"_qs, registrar},
            {u"connector"_qs, connectorCalls},
            {u"links"_qs, QJsonArray::fromStringList(coordinator->connector().connectedSerials())},
            {u"refreshed"_qs, QJsonArray::fromStringList(refreshed)},
            {u"signals"_qs, run.signals},
            {u"writes"_qs, run.writes},
            {u"published"_qs, published},
            {u"timers"_qs, timers},
        };
        if (!settled) {
            line.append({u"error"_qs, u"the step did not end within a minute"_qs});
            printJson(qv::json::orderedObject(line));
            failed = true;
            break;
        }
        printJson(qv::json::orderedObject(line));
    }
    coordinator.reset();
    run.service->waitForIdle(kCoBound);
    return failed ? 1 : 0;
}

const Verb kPhonesCoordinatorVerbs[] = {
    {"coordinator",
     "SCRIPT.json   the phone domain coordinator over the in-memory watcher and registrar and a manual clock: one "
     "JSON line per step of the registrar's and the connector's calls, the signals and the published list",
     phonesCoordinator},
};

}  // namespace

VerbTable phonesCoordinatorVerbs()
{
    return kPhonesCoordinatorVerbs;
}

QString phonesCoordinatorHelp()
{
    return QStringLiteral(R"(Script of phones coordinator, a JSON object:
  {"phones": [{"serial", "name", "kind": "android"|"iPhone", "folders"?: [PATH...], "files"?: [FILE...]}...],
   "existing"?: [SERIAL...], "grace"?: MS, "steps": [STEP...]}
  The coordinator runs over the in-memory watcher and registrar ("existing": the domains it knows at the start), an
  opener that answers every link at once over a socket pair, a settings store in memory and a manual clock; "grace"
  is the removal grace (3000). Each plug is the phone's next connection over an in-memory backend of its folders
  and files. Steps:
  {"plug": SERIAL} {"unplug": SERIAL} {"enable": true} {"suspend": true} {"disable": true}
  {"refreshExtensionState": true} {"refreshCatalogs": true} {"advance": MS} (the clock: due timers run)
  {"catalogReady": SERIAL, "fileCount": N} {"catalogChanged": SERIAL} {"accessRestriction": SERIAL,
  "restricted"?: BOOL} {"removed": SERIAL} {"unreadable": SERIAL, "problem": "permission"|"busy"|"chargeOnly"|
  "unreadable"} {"storages": SERIAL, "list": [{"name", "capacity"?, "free"?}...]}
  (driver events and storage reports; "connection"?: K sends them on the serial's K-th connection, from 1)
  {"failNextRegister": true} {"userEnabled": BOOL} {"preserve": SERIAL, "location": PATH} (the registrar's answers)
  {"confirm": SERIAL, "path": [NAME...], "text"|"hex"|"size": ...} (an upload the phone confirmed, as the service
  remembers it)
  Each step runs until the coordinator is idle and what it posted has run; then the connector's half-second
  catalogue debounce runs out. One line per step: {"step", "registrar": [{"register"|"remove": SERIAL}...],
  "connector": [{"open": SERIAL, "name"}... then {"push": SERIAL}... then {"signal": SERIAL}...], "links":
  [SERIAL...] (linked now), "refreshed": [SERIAL...], "signals": [{"deviceEvent": EVENT} | {"connectionEnded":
  SERIAL} | {"extensionState": "enabled"|"disabled"} | {"uploadsPreserved": {"location", "deviceName",
  "onDevice": [{"path", "size", "sha256"}...]}}...], "writes": N (saves of "phones.connected"), "published": the
  stored "phones.connected" or null, "timers": [MS...] (when the waiting actions fall due)}; EVENT is written as its
  step. A step that does not end within a minute adds "error", ends the run and exits 1.)");
}

}  // namespace qvctl
