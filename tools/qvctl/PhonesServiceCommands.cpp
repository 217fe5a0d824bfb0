// qvctl phones service SCRIPT.json: the agent's phones service with one phone over the in-memory backend.
// qvctl phones rescue --location PATH --device NAME [--on-device JSON] [--destination DIR]: a preserved-uploads
// rescue. Formats in `qvctl phones --help`.
#include <future>

#include <fcntl.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Commands.h"
#include "Phones/PhonesService.h"
#include "Phones/PreservedUploads.h"
#include "PhonesCore/FakePhoneBackend.h"
#include "PhonesCore/PhoneOperation.h"
#include "PhonesScriptJson.h"
#include "PhonesScriptPhones.h"
#include "PhonesThumbnails/ThumbnailRenderer.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qvctl {

namespace {

using qv::phones::PhonesService;
using qv::phonescore::ItemIdentityTable;
using qv::phonescore::PhonePath;
using qv::phonesxpc::PhoneItemDTO;

constexpr auto kSvReplyBound = std::chrono::seconds(60);
const QString kSvSerial = QStringLiteral("QVCTL");

// An item identifier; "root" names the root container.
QString svId(const QJsonObject& o, const char* key)
{
    const QString id = phonescript::text(o, key);
    return id == u"root" ? ItemIdentityTable::rootIdentifier : id;
}

QJsonValue svError(const std::optional<qv::SuiteError>& error)
{
    return qv::json::orderedObject({{u"domain"_qs, error->domain}, {u"code"_qs, error->code}});
}

QJsonObject svRecord(const PhoneItemDTO& r)
{
    return qv::json::orderedObject({{u"id"_qs, r.id()},
                                    {u"parentID"_qs, r.parentID()},
                                    {u"name"_qs, r.name()},
                                    {u"isFolder"_qs, r.isFolder()},
                                    {u"size"_qs, r.size() ? QJsonValue(*r.size()) : QJsonValue()},
                                    {u"capabilities"_qs, r.capabilitiesRawValue()}});
}

template <class T>
T svWait(std::future<T>& future)
{
    if (future.wait_for(kSvReplyBound) != std::future_status::ready) {
        err(QStringLiteral("qvctl phones service: no reply within a minute"));
        std::exit(1);
    }
    return future.get();
}

template <class T>
std::pair<std::function<void(T)>, std::future<T>> svReply()
{
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    return {[promise](T value) { promise->set_value(std::move(value)); }, std::move(future)};
}

struct SvRun {
    PhonesService& service;
    qv::phonescore::FakePhoneBackend& backend;
    QString work;
    int files = 0;
    bool failed = false;

    qv::platform::XpcFd descriptor(const QByteArray& bytes, int flags)
    {
        const QString path = work + QStringLiteral("/fd-%1").arg(++files);
        const QByteArray native = qv::FileNameCodec::encode(path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            err(QStringLiteral("qvctl phones service: a descriptor file cannot be made"));
            std::exit(1);
        }
        ::close(fd);
        return std::make_shared<qv::UniqueFd>(::open(native.constData(), flags | O_CLOEXEC));
    }
    QString lastFile() const { return work + QStringLiteral("/fd-%1").arg(files); }

    QJsonValue record(QJsonObject& line, const qv::phonesxpc::RecordAnswer& answer)
    {
        if (answer.error) {
            failed = true;
            line.insert(u"error"_qs, svError(answer.error));
            return {};
        }
        return answer.item ? QJsonValue(svRecord(*answer.item)) : QJsonValue();
    }
};

void svStep(SvRun& run, const QJsonObject& step, QJsonObject& line)
{
    using namespace qv::phonesxpc;
    PhonesService& service = run.service;
    const auto recordStep = [&](const char* op, auto call) {
        auto [reply, future] = svReply<RecordAnswer>();
        call(reply);
        line.insert(u"op"_qs, QLatin1String(op));
        const QJsonValue result = run.record(line, svWait(future));
        if (!line.contains(u"error"))
            line.insert(u"result"_qs, result);
    };
    const auto errorStep = [&](const char* op, const std::optional<qv::SuiteError>& error) {
        line.insert(u"op"_qs, QLatin1String(op));
        if (error) {
            run.failed = true;
            line.insert(u"error"_qs, svError(error));
        } else {
            line.insert(u"result"_qs, u"ok"_qs);
        }
    };
    const auto recordsStep = [&](const char* op, auto call) {
        auto [reply, future] = svReply<RecordsAnswer>();
        call(reply);
        const RecordsAnswer answer = svWait(future);
        line.insert(u"op"_qs, QLatin1String(op));
        if (answer.error) {
            run.failed = true;
            line.insert(u"error"_qs, svError(answer.error));
            return;
        }
        QJsonArray records;
        for (const PhoneItemDTO& r : answer.items.value_or(std::vector<PhoneItemDTO>{}))
            records.append(svRecord(r));
        line.insert(u"result"_qs, records);
    };

    if (step.contains(u"item")) {
        recordStep("item", [&](auto reply) { service.item(kSvSerial, svId(step, "item"), reply); });
    } else if (step.contains(u"list")) {
        recordsStep("list", [&](auto reply) { service.list(kSvSerial, svId(step, "list"), reply); });
    } else if (step.contains(u"listAll")) {
        recordsStep("listAll", [&](auto reply) { service.listAll(kSvSerial, reply); });
    } else if (step.contains(u"download")) {
        auto fd = run.descriptor({}, O_WRONLY);
        const QString file = run.lastFile();
        auto [reply, future] = svReply<std::optional<qv::SuiteError>>();
        service.download(kSvSerial, svId(step, "download"), std::move(fd), reply);
        errorStep("download", svWait(future));
        if (line.contains(u"result")) {
            QFile in(file);
            const QByteArray got = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
            line.insert(u"result"_qs,
                        qv::json::orderedObject({{u"size"_qs, got.size()}, {u"sha256"_qs, qv::Sha256::hex(got)}}));
        }
    } else if (step.contains(u"upload")) {
        auto fd = run.descriptor(phonescript::contents(step), O_RDONLY);
        recordStep("upload", [&](auto reply) {
            service.upload(kSvSerial, std::move(fd), svId(step, "upload"), phonescript::text(step, "name"), reply);
        });
    } else if (step.contains(u"replace")) {
        auto fd = run.descriptor(phonescript::contents(step), O_RDONLY);
        recordStep("replace", [&](auto reply) {
            service.replaceContents(kSvSerial, svId(step, "replace"), std::move(fd), reply);
        });
    } else if (step.contains(u"delete")) {
        auto [reply, future] = svReply<std::optional<qv::SuiteError>>();
        service.remove(kSvSerial, svId(step, "delete"), reply);
        errorStep("delete", svWait(future));
    } else if (step.contains(u"rename")) {
        recordStep("rename", [&](auto reply) {
            service.rename(kSvSerial, svId(step, "rename"), phonescript::text(step, "to"), reply);
        });
    } else if (step.contains(u"move")) {
        recordStep("move", [&](auto reply) { service.move(kSvSerial, svId(step, "move"), svId(step, "into"), reply); });
    } else if (step.contains(u"createFolder")) {
        recordStep("createFolder", [&](auto reply) {
            service.createFolder(kSvSerial, phonescript::text(step, "createFolder"), svId(step, "in"), reply);
        });
    } else if (step.contains(u"thumbnail")) {
        const qint64 size =
            step.contains(u"maxPixelSize")
                ? qint64(phonescript::unsignedNumber(step.value(u"maxPixelSize"), 1 << 20, "maxPixelSize"))
                : 64;
        auto [reply, future] = svReply<DataAnswer>();
        service.thumbnail(kSvSerial, svId(step, "thumbnail"), size,
                          step.contains(u"request") ? phonescript::text(step, "request") : u"qvctl"_qs, reply);
        const DataAnswer answer = svWait(future);
        line.insert(u"op"_qs, u"thumbnail"_qs);
        if (answer.error) {
            run.failed = true;
            line.insert(u"error"_qs, svError(answer.error));
        } else {
            line.insert(u"result"_qs,
                        answer.data ? QJsonValue(QString::fromLatin1(answer.data->left(8).toHex())) : QJsonValue());
        }
    } else if (step.contains(u"anchor")) {
        auto [reply, future] = svReply<QString>();
        service.syncAnchor(kSvSerial, reply);
        QString anchor = svWait(future);
        // The run identifier is random: its place is shown, its digits are not.
        if (anchor.startsWith(service.runID()))
            anchor.replace(0, service.runID().size(), u"RUN"_qs);
        line.insert(u"op"_qs, u"anchor"_qs);
        line.insert(u"result"_qs, anchor);
    } else if (step.contains(u"catalogChanged")) {
        service.catalogChanged(kSvSerial);
        line.insert(u"op"_qs, u"catalogChanged"_qs);
        line.insert(u"result"_qs, u"ok"_qs);
    } else if (step.contains(u"failNext")) {
        const auto error = qv::enumFromString<qv::phonescore::PhoneError>(phonescript::text(step, "failNext"));
        if (!error)
            bad(QStringLiteral("failNext: a phone error's case name"));
        if (step.contains(u"on")) {
            const auto op = qv::enumFromString<qv::phonescore::PhoneOperation>(phonescript::text(step, "on"));
            if (!op)
                bad(QStringLiteral("on: list, download, upload, delete_, rename, move or createFolder"));
            run.backend.failNext(
                *op, *error,
                int(phonescript::unsignedNumber(
                    step.value(u"after").isUndefined() ? QJsonValue(0) : step.value(u"after"), 1000, "after")));
        } else {
            run.backend.failNext(*error);
        }
        line.insert(u"op"_qs, u"failNext"_qs);
        line.insert(u"result"_qs, u"ok"_qs);
    } else {
        bad(QStringLiteral("step: no known operation"));
    }
}

int phonesService(const QStringList& args)
{
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones service"), args[0]);
    if (!script)
        bad(QStringLiteral("service: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    const auto kind = qv::enumFromString<qv::phonescore::PhoneKind>(
        root.contains(u"kind") ? phonescript::text(root, "kind") : u"android"_qs);
    if (!kind)
        bad(QStringLiteral("kind: \"android\" or \"iPhone\""));
    std::optional<qv::phonescore::PhoneCapabilities> capabilities;
    if (root.contains(u"capabilities"))
        capabilities = qv::phonescore::PhoneCapabilities(
            phonescript::unsignedNumber(root.value(u"capabilities"), 0xFFFF, "capabilities"));
    auto backend = phonescript::phoneTree(root).phone(*kind, capabilities);
    for (const QJsonValue& v : root.value(u"thumbnails").toArray()) {
        const QJsonObject t = phonescript::object(v, "thumbnail");
        backend->setThumbnail(phonescript::hexBytes(t.value(u"hex"), "hex"),
                              PhonePath(phonescript::names(t.value(u"path"), "path")));
    }

    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("qvctl phones service: no temporary folder"));
        return 1;
    }
    const QString transfer =
        root.contains(u"transfer") ? phonescript::text(root, "transfer") : work.filePath(u"transfer"_qs);
    PhonesService service(qv::phones::IdentityStore(work.filePath(u"ids"_qs)), transfer,
                          {qv::phonescore::ThumbnailRenderer::hasThumbnail, qv::phonescore::ThumbnailRenderer::render});
    service.attach(kSvSerial, backend);

    SvRun run{service, *backend, work.path()};
    int index = 0;
    for (const QJsonValue& v : root.value(u"steps").toArray()) {
        QJsonObject line;
        svStep(run, phonescript::object(v, "step"), line);
        printJson(qv::json::orderedObject({{u"step"_qs, index++},
                                           {u"op"_qs, line.value(u"op")},
                                           {line.contains(u"error") ? u"error"_qs : u"result"_qs,
                                            line.contains(u"error") ? line.value(u"error") : line.value(u"result")}}));
    }
    service.waitForIdle(kSvReplyBound);
    QJsonArray requests;
    for (const auto& r : backend->thumbnailRequests())
        requests.append(qv::json::orderedObject(
            {{u"path"_qs, QJsonArray::fromStringList(r.path.components())}, {u"maxPixelSize"_qs, r.maxPixelSize}}));
    printJson(qv::json::orderedObject(
        {{u"thumbnailRequests"_qs, requests},
         {u"confirmations"_qs, phonescript::confirmations(service.takeConfirmedUploads(kSvSerial))},
         {u"transferFiles"_qs, qint64(QDir(transfer).entryList(QDir::Files).size())}}));
    service.detach(kSvSerial);
    return run.failed ? 1 : 0;
}

QSet<qv::phones::PreservedUploads::FileOnDevice> svOnDevice(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        bad(QStringLiteral("--on-device: a JSON list of {\"path\": [NAME...], \"size\": N, \"sha256\": HEX}"));
    QSet<qv::phones::PreservedUploads::FileOnDevice> files;
    for (const QJsonValue& v : document.array()) {
        const QJsonObject f = phonescript::object(v, "on-device");
        const QByteArray sha = phonescript::hexBytes(f.value(u"sha256"), "sha256");
        if (sha.size() != 32)
            bad(QStringLiteral("sha256: 32 hexadecimal bytes"));
        files.insert(
            {phonescript::names(f.value(u"path"), "path"),
             qint64(phonescript::unsignedNumber(f.value(u"size"), quint64(std::numeric_limits<qint64>::max()), "size")),
             sha});
    }
    return files;
}

int phonesRescue(const QStringList& args)
{
    std::optional<QString> location, device, onDevice, destination;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return wrongLine();
        std::optional<QString>* slot = args[i] == u"--location"      ? &location
                                       : args[i] == u"--device"      ? &device
                                       : args[i] == u"--on-device"   ? &onDevice
                                       : args[i] == u"--destination" ? &destination
                                                                     : nullptr;
        if (!slot || *slot)
            return wrongLine();
        *slot = args[i + 1];
    }
    if (!location || !device)
        return wrongLine();
    const qv::phones::PreservedUploads uploads{
        *location, *device, onDevice ? svOnDevice(*onDevice) : QSet<qv::phones::PreservedUploads::FileOnDevice>{}};
    const qv::phones::PreservedUploadsRescuer rescuer(destination);
    const auto outcome = qv::runIo([&](std::stop_token stop) { return rescuer.run(uploads, stop); }).future().result();
    if (outcome.counts)
        printJson(
            qv::json::orderedObject({{u"kept"_qs, outcome.counts->kept}, {u"removed"_qs, outcome.counts->removed}}));
    if (!outcome.rescue) {
        out(QStringLiteral("none"));
        return 0;
    }
    printJson(qv::json::orderedObject(
        {{u"folder"_qs, outcome.rescue->folder}, {u"inDestination"_qs, outcome.rescue->inDestination}}));
    return outcome.rescue->inDestination ? 0 : 1;
}

const Verb kPhonesServiceVerbs[] = {
    {"service",
     "SCRIPT.json   one JSON line per step of the agent's phones service over an in-memory phone, then "
     "its records",
     phonesService},
    {"rescue",
     "--location PATH --device NAME [--on-device JSON] [--destination DIR]   the counts, then \"none\" or "
     "where the preserved files went",
     phonesRescue},
};

}  // namespace

QString phonesServiceHelp()
{
    return QStringLiteral(R"(Script of phones service, a JSON object:
  {"kind"?: "android"|"iPhone", "capabilities"?: N, "folders"?: [PATH...],
   "files"?: [{"path": PATH, "text"|"hex"|"size": ...}...], "thumbnails"?: [{"path": PATH, "hex": HEX}...],
   "transfer"?: FOLDER, "steps": [STEP...]}
  One phone (serial "QVCTL") is attached over the in-memory backend; identifiers are the service's ("root" and
  "o1", "o2"...; "root" names the root container in steps). A file given by "size" holds bytes i mod 251. Descriptors are made from temporary files.
  steps: {"item": ID}  {"list": ID}  {"listAll": true}  {"download": ID}  {"upload": ID, "name": NAME, BYTES}
         {"replace": ID, BYTES}  {"delete": ID}  {"rename": ID, "to": NAME}  {"move": ID, "into": ID}
         {"createFolder": NAME, "in": ID}  {"thumbnail": ID, "maxPixelSize"?: N, "request"?: TEXT}
         {"anchor": true}  {"catalogChanged": true}  {"failNext": CASE, "on"?: OPERATION, "after"?: N}
  BYTES is "text": TEXT, "hex": HEX or "size": N. Every step prints {"step", "op", "result"} or {"step", "op",
  "error": {"domain", "code"}}: records as {"id", "parentID", "name", "isFolder", "size", "capabilities"}, a
  download as {"size", "sha256"} of what arrived, a thumbnail as the hex of its first 8 bytes or null, an anchor
  with the run identifier shown as "RUN". The last line is {"thumbnailRequests": [{"path", "maxPixelSize"}...],
  "confirmations": [{"path", "size", "sha256"}...], "transferFiles": N}. Exit 1 when a step failed.
phones rescue: --on-device is a JSON list of {"path": [NAME...], "size": N, "sha256": HEX}; without
  --destination the user's Downloads folder. Prints {"kept", "removed"} when confirmations were compared, then
  "none" or {"folder", "inDestination"}; exit 1 when the files could not go to the destination.)");
}

VerbTable phonesServiceVerbs()
{
    return kPhonesServiceVerbs;
}

}  // namespace qvctl
