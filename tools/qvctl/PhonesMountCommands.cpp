// qvctl phones mount: one phone domain mounted by the handset provider program, with qvctl as the agent.
//   phones mount SCRIPT.json --at DIR [--read-only] [--agent-wait SECONDS] [--no-agent]
// The phone is the in-memory backend the script describes; the program is $QV_HANDSET_PROVIDER, else the installed
// one. Prints "mounted DIR" once the mount is there, runs the script's steps, serves until SIGTERM, then unmounts
// and prints "staged: PATH" for each staged file left ("staged: none" when there is none).
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include "Commands.h"
#include "HandsetProvider/FuseDomain.h"
#include "Phones/HandsetProviderInstall.h"
#include "Phones/PhonesService.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/PhoneOperation.h"
#include "PhonesScriptJson.h"
#include "PhonesXPC/HandsetProviderProtocol.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/ChildProcess.h"
#include "Platform/MountTable.h"
#include "Platform/TerminationSignals.h"
#include "QuorvelleCore/Foundation/EnumTable.h"

namespace qvctl {

namespace {

using qv::phonescore::PhonePath;

const QString kMtSerial = QStringLiteral("QVCTL");

bool mtMounted(const QString& at)
{
    const auto table = qv::platform::MountTable::read();
    if (!table)
        return false;
    for (const auto& row : *table) {
        if (QDir::cleanPath(row.mountPoint) == QDir::cleanPath(at)
            && row.fullType() == QStringLiteral("fuse.") + QLatin1String(qv::handsetprovider::FuseDomain::mountType))
            return true;
    }
    return false;
}

template <class F>
bool mtWithin(int ms, F condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// One step of the phone changing while mounted; false when it failed.
bool mtStep(const QJsonObject& step, qv::phonescore::FakePhoneBackend& backend, qv::phones::PhonesService& service,
            qv::platform::XpcConnection* link, const QString& work)
{
    if (step.contains(u"add")) {
        const QString local = QDir(work).filePath(QStringLiteral("add"));
        QFile f(local);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(phonescript::contents(step)) < 0)
            return false;
        f.close();
        return bool(backend.upload(local, PhonePath(phonescript::names(step.value(u"add"), "add")),
                                   phonescript::text(step, "name"), {}));
    }
    if (step.contains(u"catalogChanged")) {
        service.catalogChanged(kMtSerial);
        return link && qv::phonesxpc::sendCatalogChanged(*link, kMtSerial);
    }
    if (step.contains(u"failNext")) {
        const auto error = qv::enumFromString<qv::phonescore::PhoneError>(phonescript::text(step, "failNext"));
        const auto op = qv::enumFromString<qv::phonescore::PhoneOperation>(phonescript::text(step, "on"));
        if (!error || !op)
            bad(QStringLiteral("failNext: a phone error's case name, on: an operation"));
        backend.failNext(*op, *error);
        return true;
    }
    if (step.contains(u"waitFor")) {
        const QString file = phonescript::text(step, "waitFor");
        return mtWithin(60000, [&] { return QFileInfo::exists(file); });
    }
    bad(QStringLiteral("step: no known operation"));
}

int phonesMount(const QStringList& line)
{
    QStringList args = line;
    const auto at = takeOption(args, "--at");
    const auto agentWait = takeOption(args, "--agent-wait");
    const bool readOnly = args.removeAll(QStringLiteral("--read-only")) > 0;
    const bool noAgent = args.removeAll(QStringLiteral("--no-agent")) > 0;
    if (args.size() != 1 || !at || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones mount"), args[0]);
    if (!script)
        return wrongLine();
    const QJsonObject root = phonescript::object(*script, "script");
    const phonescript::PhoneTree tree = phonescript::phoneTree(root);
    QStringList extra;
    if (agentWait)
        extra << QStringLiteral("--agent-wait")
              << QString::number(integerArgument(*agentWait, 0, 86400, "--agent-wait"));
    if (readOnly)
        extra << QStringLiteral("--read-only");

    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("qvctl phones mount: no temporary folder"));
        return 1;
    }
    auto backend = tree.phone(qv::phonescore::PhoneKind::android);
    auto service = std::make_shared<qv::phones::PhonesService>(qv::phones::IdentityStore(work.filePath(u"ids"_qs)),
                                                               work.filePath(u"transfer"_qs),
                                                               qv::phones::ThumbnailRendering::none());
    service->attach(kMtSerial, backend);

    const QString socket = work.filePath(u"run/agent.sock"_qs);
    const QString state = work.filePath(u"state"_qs);
    QDir().mkpath(work.filePath(u"run"_qs));
    QFile::setPermissions(work.filePath(u"run"_qs), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = qEnvironmentVariableIsSet("QV_HANDSET_PROVIDER")
                                ? qEnvironmentVariable("QV_HANDSET_PROVIDER")
                                : qv::phones::installedHandsetProviderPath();
    qv::platform::ChildProcess::Options options;
    options.arguments = QStringList{u"--domain"_qs, kMtSerial, u"--display-name"_qs, u"qvctl"_qs,
                                    u"--mount"_qs,  *at,       u"--socket"_qs,       socket,
                                    u"--state"_qs,  state,     u"--cache"_qs,        work.filePath(u"cache"_qs)}
                        + extra;
    options.nullInput = true;
    options.nullOutput = true;
    const auto started = qv::platform::ChildProcess::startDetached(program, options);
    if (!started) {
        err(QStringLiteral("qvctl phones mount: %1 cannot be started (errno %2)")
                .arg(program)
                .arg(started.error().code));
        return 1;
    }
    const auto pid = pid_t(*started);
    if (!mtWithin(30000, [&] { return mtMounted(*at); })) {
        err(QStringLiteral("qvctl phones mount: no mount at %1").arg(*at));
        ::kill(pid, SIGTERM);
        return 1;
    }
    std::optional<qv::platform::XpcConnection> link;
    if (!noAgent) {
        auto connected = qv::phonesxpc::PhonesXPCInterface::connect(socket);
        if (connected) {
            link.emplace(std::move(*connected));
            link->setExportedObject(qv::phonesxpc::exportPhonesAgent(service));
            link->resume();
            // The connector's order: the catalogue notice first, which makes this connection the link.
            if (!qv::phonesxpc::sendCatalogChanged(*link, kMtSerial))
                link.reset();
        }
        if (!link)
            err(QStringLiteral("qvctl phones mount: the agent could not link"));
    }
    out(QStringLiteral("mounted ") + *at);
    bool failed = !noAgent && !link;
    for (const QJsonValue& v : root.value(u"steps").toArray()) {
        if (!mtStep(phonescript::object(v, "step"), *backend, *service, link ? &*link : nullptr, work.path()))
            failed = true;
    }

    qv::platform::TerminationSignals signals;
    QEventLoop loop;
    QObject::connect(&signals, &qv::platform::TerminationSignals::received, &loop, &QEventLoop::quit);
    if (signals.isListening())
        loop.exec();
    ::kill(pid, SIGTERM);
    if (!mtWithin(30000, [&] { return !mtMounted(*at); })) {
        err(QStringLiteral("qvctl phones mount: the mount at %1 is still there").arg(*at));
        failed = true;
    }
    link.reset();
    service->waitForIdle(std::chrono::seconds(30));
    const QStringList staged = qv::handsetprovider::FuseDomain::stagedFiles(state);
    if (staged.isEmpty())
        out(QStringLiteral("staged: none"));
    for (const QString& file : staged)
        out(QStringLiteral("staged: ") + file);
    service->detach(kMtSerial);
    return failed ? 1 : 0;
}

const Verb kPhonesMountVerbs[] = {
    {"mount",
     "SCRIPT.json --at DIR [--read-only] [--agent-wait SECONDS] [--no-agent]   mounts an in-memory "
     "phone through the handset provider, prints \"mounted DIR\", serves until SIGTERM, then prints the staged files "
     "left",
     phonesMount},
};

}  // namespace

VerbTable phonesMountVerbs()
{
    return kPhonesMountVerbs;
}

QString phonesMountHelp()
{
    return QStringLiteral(R"(Script of phones mount, a JSON object:
  {"folders"?: [PATH...], "files"?: [{"path": PATH, "text"|"hex"|"size": ...}...], "steps"?: [STEP...]}
  An android phone (serial "QVCTL") over the in-memory backend; PATH is a list of names, the first a storage.
  Files hold 64 MiB in all; a file with a "size" and a "seed" (whole numbers) is made as it is read instead and
  holds nothing, up to 16 GiB each.
  The program is $QV_HANDSET_PROVIDER, else the installed one. Steps run once the mount is there:
  {"add": FOLDER, "name": NAME, BYTES} puts a file on the phone without telling anyone; {"catalogChanged": true}
  counts a change and sends the catalogue notice; {"failNext": CASE, "on": OPERATION}; {"waitFor": FILE} waits
  (up to a minute) until a local file exists. Exit 1 when the agent could not link, a step failed or the mount
  stayed.)");
}

}  // namespace qvctl
