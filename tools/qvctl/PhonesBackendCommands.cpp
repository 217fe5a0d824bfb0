// qvctl phones backend: the image-capture backend over an in-memory camera driver, from outside.
//   phones backend SCRIPT.json [--trace]   one JSON line per step, then the driver's records
// The script format is in the help (`qvctl phones --help`). A script that cannot be read or is not what the verb
// takes is a wrong line (exit 2); a backend operation of the script that fails exits 1 after the whole script ran.
#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Commands.h"
#include "PhonesScriptJson.h"
#include "Phones/FakeCameraDriver.h"
#include "Phones/ImageCaptureBackend.h"
#include "Phones/MTPFolderMemory.h"
#include "Phones/RecordingCameraDriver.h"
#include "PhonesCore/LocalFiles.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qvctl {

namespace {

using BkBackend = qv::phones::ImageCaptureBackend;
using BkDriver = qv::phones::FakeCameraDriver;
using BkRecorder = qv::phones::RecordingCameraDriver;
using BkError = qv::phonescore::PhoneError;
using qv::phonescore::PhoneObject;
using qv::phonescore::PhonePath;

// What a script may put into the driver's memory at once: seeded files and local files written byte by byte.
constexpr qint64 kBkMaxHeld = 64 * 1024 * 1024;
// The largest local file an upload step makes (sparse past `kBkMaxHeld`): a signed 64-bit offset's worth.
constexpr quint64 kBkMaxLocal = quint64(std::numeric_limits<qint64>::max());

QJsonArray bkArray(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        bad(QStringLiteral("%1: a list").arg(QLatin1String(key)));
    return v.toArray();
}

QString bkText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        bad(QStringLiteral("%1: a text is needed").arg(QLatin1String(key)));
    return v.toString();
}

PhonePath bkPath(const QJsonObject& o, const char* key)
{
    return PhonePath(phonescript::names(o.value(QLatin1String(key)), key));
}

// The bytes of a file given by size: byte i is i mod 251, so a shifted or cut copy shows.
QByteArray bkPattern(qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QByteArray bkContents(const QJsonObject& o)
{
    if (o.contains(u"hex"))
        return phonescript::hexBytes(o.value(u"hex"), "hex");
    if (o.contains(u"text"))
        return o.value(u"text").toString().toUtf8();
    if (o.contains(u"size"))
        return bkPattern(qint64(phonescript::unsignedNumber(o.value(u"size"), kBkMaxHeld, "size")));
    return {};
}

// Folder dates default to the moment the catalogue was read; "dates": false leaves them out of the output so
// that a script's lines do not change from run to run.
QJsonObject bkObjectJson(const PhoneObject& o, bool dates)
{
    return qv::json::orderedObject({{QStringLiteral("path"), QJsonArray::fromStringList(o.path.components())},
                                    {QStringLiteral("folder"), o.isFolder},
                                    {QStringLiteral("size"), o.size ? phonescript::wide(quint64(*o.size)) : QJsonValue()},
                                    {QStringLiteral("modified"), dates ? phonescript::seconds(o.modified) : QJsonValue()},
                                    {QStringLiteral("created"), dates ? phonescript::seconds(o.created) : QJsonValue()}});
}

QJsonArray bkObjectsJson(const QList<PhoneObject>& objects, bool dates)
{
    QJsonArray out;
    for (const PhoneObject& o : objects)
        out.append(bkObjectJson(o, dates));
    return out;
}

QJsonArray bkStoragesJson(const QList<qv::phones::DeviceCatalog::Storage>& storages)
{
    QJsonArray out;
    for (const auto& s : storages)
        out.append(qv::json::orderedObject({{QStringLiteral("id"), qint64(s.id)},
                                            {QStringLiteral("name"), s.name},
                                            {QStringLiteral("capacity"), phonescript::wide(s.capacity)},
                                            {QStringLiteral("free"), phonescript::wide(s.free)}}));
    return out;
}

// A local file of `size` bytes for an upload: the pattern up to `kBkMaxHeld`, a sparse file of zeros beyond.
bool bkMakeLocalFile(const QString& path, quint64 size)
{
    if (size <= quint64(kBkMaxHeld))
        return bool(qv::phonescore::LocalFiles::write(path, bkPattern(qint64(size))));
    const QByteArray native = qv::FileNameCodec::encode(path);
    const qv::UniqueFd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    return fd.get() >= 0 && ::ftruncate(fd.get(), off_t(size)) == 0;
}

std::optional<std::pair<qint64, QByteArray>> bkDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return std::pair<qint64, QByteArray>(file.size(), hash.result().toHex());
}

struct BkRun {
    BkBackend& backend;
    BkDriver& driver;
    QString workFolder;  ///< where upload steps make their local files
    bool dates = false;
    bool failed = false;
    int uploads = 0;
};

using BkMembers = QList<std::pair<QString, QJsonValue>>;

template <class T, class Show>
BkMembers bkOutcome(BkRun& run, const QString& op, const qv::Expected<T, BkError>& r, Show show)
{
    if (!r) {
        run.failed = true;
        return {{u"op"_qs, op}, {u"error"_qs, qv::rawString(r.error())}};
    }
    return {{u"op"_qs, op}, {u"result"_qs, show(*r)}};
}

BkMembers bkVoid(BkRun& run, const QString& op, const qv::Expected<void, BkError>& r)
{
    if (!r) {
        run.failed = true;
        return {{u"op"_qs, op}, {u"error"_qs, qv::rawString(r.error())}};
    }
    return {{u"op"_qs, op}, {u"result"_qs, u"ok"_qs}};
}

// The driver's scripting steps; none when the step names none of them.
std::optional<BkMembers> bkDriverStep(BkDriver& driver, const QJsonObject& step)
{
    const auto code = [&step](const char* key) {
        return quint16(phonescript::unsignedNumber(step.value(QLatin1String(key)), 0xFFFF, key));
    };
    if (step.contains(u"failNext")) {
        driver.failNextPTP(code("failNext"), step.contains(u"on") ? std::optional<quint16>(code("on")) : std::nullopt);
        return BkMembers{{u"op"_qs, u"failNext"_qs}};
    }
    if (step.contains(u"loseNext")) {
        driver.loseNextResponse(code("loseNext"));
        return BkMembers{{u"op"_qs, u"loseNext"_qs}};
    }
    if (step.contains(u"failOpen")) {
        const QJsonValue v = step.value(u"failOpen");
        std::optional<BkError> error;
        if (!v.isNull()) {
            error = qv::enumFromString<BkError>(v.toString());
            if (!error)
                bad(QStringLiteral("failOpen: a phone error's case name or null"));
        }
        driver.failOpen(error);
        return BkMembers{{u"op"_qs, u"failOpen"_qs}};
    }
    if (step.contains(u"hide")) {
        driver.hideCatalog();
        return BkMembers{{u"op"_qs, u"hide"_qs}};
    }
    if (step.contains(u"reveal")) {
        driver.revealCatalog(phonescript::boolean(step, "reveal", true));
        return BkMembers{{u"op"_qs, u"reveal"_qs}};
    }
    if (step.contains(u"becomeReady")) {
        driver.becomeReady();
        return BkMembers{{u"op"_qs, u"becomeReady"_qs}};
    }
    if (step.contains(u"catalogChanged")) {
        driver.catalogDidChange();
        return BkMembers{{u"op"_qs, u"catalogChanged"_qs}};
    }
    if (step.contains(u"setSpace")) {
        const QJsonObject o = phonescript::object(step.value(u"setSpace"), "setSpace");
        driver.setSpace(quint32(phonescript::unsignedNumber(o.value(u"storage"), 0xFFFFFFFFu, "storage")),
                        phonescript::unsignedNumber(o.value(u"capacity"), std::numeric_limits<quint64>::max(), "capacity"),
                        o.contains(u"free") ? std::optional<quint64>(phonescript::unsignedNumber(
                                                  o.value(u"free"), std::numeric_limits<quint64>::max(), "free"))
                                            : std::nullopt);
        return BkMembers{{u"op"_qs, u"setSpace"_qs}};
    }
    if (step.contains(u"setThumbnail")) {
        const QJsonObject o = phonescript::object(step.value(u"setThumbnail"), "setThumbnail");
        driver.setThumbnail(phonescript::hexBytes(o.value(u"hex"), "hex"), phonescript::names(o.value(u"path"), "path"));
        return BkMembers{{u"op"_qs, u"setThumbnail"_qs}};
    }
    return std::nullopt;
}

BkMembers bkStep(BkRun& run, const QJsonObject& step)
{
    const std::stop_token none;
    BkBackend& backend = run.backend;
    const auto objects = [&run](const QList<PhoneObject>& list) { return QJsonValue(bkObjectsJson(list, run.dates)); };
    const auto one = [&run](const PhoneObject& o) { return QJsonValue(bkObjectJson(o, run.dates)); };

    if (step.contains(u"open"))
        return bkVoid(run, u"open"_qs, backend.open(none));
    if (step.contains(u"close")) {
        backend.close(none);
        return {{u"op"_qs, u"close"_qs}, {u"result"_qs, u"ok"_qs}};
    }
    if (step.contains(u"capabilities"))
        return {{u"op"_qs, u"capabilities"_qs}, {u"result"_qs, backend.capabilities().signedRawValue()}};
    if (step.contains(u"storages"))
        return {{u"op"_qs, u"storages"_qs}, {u"result"_qs, bkStoragesJson(backend.inspect().catalog.storages())}};
    if (step.contains(u"list"))
        return bkOutcome(run, u"list"_qs, backend.list(bkPath(step, "list"), none), objects);
    if (step.contains(u"listAll"))
        return bkOutcome(run, u"listAll"_qs, backend.listAll(none),
                         [&](const std::optional<QList<PhoneObject>>& all) {
                             return all ? objects(*all) : QJsonValue();
                         });
    if (step.contains(u"download")) {
        const QString to = bkText(step, "to");
        const auto done = backend.download(bkPath(step, "download"), to, none);
        if (!done)
            return bkVoid(run, u"download"_qs, done);
        const auto digest = bkDigest(to);
        if (!digest) {
            run.failed = true;
            return {{u"op"_qs, u"download"_qs}, {u"error"_qs, u"destination unreadable"_qs}};
        }
        return {{u"op"_qs, u"download"_qs},
                {u"result"_qs, qv::json::orderedObject({{QStringLiteral("size"), phonescript::wide(quint64(digest->first))},
                                                        {QStringLiteral("sha256"),
                                                         QString::fromLatin1(digest->second)}})}};
    }
    if (step.contains(u"thumbnail")) {
        const int maxPixelSize =
            step.contains(u"maxPixelSize") ? int(phonescript::unsignedNumber(step.value(u"maxPixelSize"), 1 << 16, "maxPixelSize"))
                                           : 256;
        return bkOutcome(run, u"thumbnail"_qs, backend.thumbnail(bkPath(step, "thumbnail"), maxPixelSize, none),
                         [](const std::optional<QByteArray>& t) {
                             return t ? QJsonValue(QString::fromLatin1(t->toHex())) : QJsonValue();
                         });
    }
    if (step.contains(u"upload")) {
        QString source;
        if (step.contains(u"source")) {
            source = bkText(step, "source");
        } else {
            source = run.workFolder + QStringLiteral("/upload-%1").arg(run.uploads++);
            const bool made = step.contains(u"size") && !step.contains(u"text") && !step.contains(u"hex")
                                  ? bkMakeLocalFile(source, phonescript::unsignedNumber(step.value(u"size"), kBkMaxLocal, "size"))
                                  : bool(qv::phonescore::LocalFiles::write(source, bkContents(step)));
            if (!made) {
                err(QStringLiteral("qvctl phones backend: the local file of step upload cannot be made"));
                run.failed = true;
                return {{u"op"_qs, u"upload"_qs}, {u"error"_qs, u"local file"_qs}};
            }
        }
        return bkOutcome(run, u"upload"_qs, backend.upload(source, bkPath(step, "upload"), bkText(step, "name"), none),
                         one);
    }
    if (step.contains(u"createFolder"))
        return bkOutcome(run, u"createFolder"_qs, backend.createFolder(bkText(step, "createFolder"), bkPath(step, "in"), none),
                         one);
    if (step.contains(u"rename"))
        return bkOutcome(run, u"rename"_qs, backend.rename(bkPath(step, "rename"), bkText(step, "to"), none), one);
    if (step.contains(u"move"))
        return bkOutcome(run, u"move"_qs, backend.move(bkPath(step, "move"), bkPath(step, "into"), none), one);
    if (step.contains(u"delete"))
        return bkVoid(run, u"delete"_qs, backend.delete_(bkPath(step, "delete"), none));
    if (auto scripted = bkDriverStep(run.driver, step))
        return *scripted;
    bad(QStringLiteral("backend: a step names nothing the backend or the driver does"));
}

QJsonObject bkRecords(const BkDriver& driver)
{
    QJsonArray sent;
    for (const quint16 op : driver.sentOperations())
        sent.append(phonescript::code(op));
    QList<quint32> edits(driver.openEdits().cbegin(), driver.openEdits().cend());
    std::sort(edits.begin(), edits.end());
    QJsonArray openEdits;
    for (const quint32 h : edits)
        openEdits.append(qint64(h));
    QJsonArray thumbs;
    for (const qint64 id : driver.thumbnailRequests())
        thumbs.append(id);
    return qv::json::orderedObject({{QStringLiteral("sentOperations"), sent},
                                    {QStringLiteral("opens"), driver.opens()},
                                    {QStringLiteral("snapshots"), driver.snapshots()},
                                    {QStringLiteral("openEdits"), openEdits},
                                    {QStringLiteral("largestOutData"), driver.largestOutData()},
                                    {QStringLiteral("thumbnailRequests"), thumbs}});
}

BkDriver::Seed bkSeed(const QJsonObject& root)
{
    BkDriver::Seed seed;
    for (const QJsonValue& v : bkArray(root, "storages")) {
        const QJsonObject s = phonescript::object(v, "storage");
        seed.storages.append({quint32(phonescript::unsignedNumber(s.value(u"id"), 0xFFFFFFFFu, "storage id")),
                              s.value(u"description").toString()});
    }
    for (const QJsonValue& v : bkArray(root, "folders"))
        seed.folders.append(phonescript::names(v, "folder"));
    qint64 held = 0;
    for (const QJsonValue& v : bkArray(root, "files")) {
        const QJsonObject f = phonescript::object(v, "file");
        QByteArray contents = bkContents(f);
        held += contents.size();
        if (held > kBkMaxHeld)
            bad(QStringLiteral("files: more than %1 bytes in all").arg(kBkMaxHeld));
        seed.files.insert(phonescript::names(f.value(u"path"), "path"), std::move(contents));
    }
    const QJsonValue ops = root.value(u"operations");
    if (ops.isUndefined() || ops == QJsonValue(u"all"_qs)) {
        seed.operations = BkDriver::allOperations();
    } else if (ops == QJsonValue(u"standard"_qs)) {
        seed.operations = BkDriver::withoutAndroidExtension();
    } else {
        seed.operations.clear();
        for (const QJsonValue& c : bkArray(root, "operations"))
            seed.operations.insert(quint16(phonescript::unsignedNumber(c, 0xFFFF, "operation")));
    }
    seed.isMTP = phonescript::boolean(root, "mtp", true);
    seed.canDeleteOneFile = phonescript::boolean(root, "canDeleteOneFile", true);
    seed.canAcceptPTPCommands = phonescript::boolean(root, "canAcceptPTPCommands", true);
    return seed;
}

int phonesBackend(const QStringList& given)
{
    QStringList args = given;
    const bool trace = args.removeAll(QStringLiteral("--trace")) > 0;
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones backend"), args[0]);
    if (!script)
        bad(QStringLiteral("backend: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");

    const QString kindText = root.value(u"kind").toString();
    const auto kind = qv::enumFromString<qv::phonescore::PhoneKind>(kindText);
    if (!kind)
        bad(QStringLiteral("kind: \"android\" or \"iPhone\""));
    auto driver = std::make_shared<BkDriver>(bkSeed(root));
    for (const QJsonValue& v : bkArray(root, "space")) {
        const QJsonObject s = phonescript::object(v, "space");
        driver->setSpace(quint32(phonescript::unsignedNumber(s.value(u"storage"), 0xFFFFFFFFu, "storage")),
                         phonescript::unsignedNumber(s.value(u"capacity"), std::numeric_limits<quint64>::max(), "capacity"),
                         s.contains(u"free") ? std::optional<quint64>(phonescript::unsignedNumber(
                                                   s.value(u"free"), std::numeric_limits<quint64>::max(), "free"))
                                             : std::nullopt);
    }
    if (phonescript::boolean(root, "sizesOnly", false))
        driver->keepSizesOnly();
    auto recorder = std::make_shared<BkRecorder>(driver);
    if (trace)
        recorder->setBeforeCall([](const BkRecorder::Call& call) {
            if (call.kind != BkRecorder::Call::Kind::ptp)
                return;
            QJsonArray params;
            for (const quint32 p : call.params)
                params.append(qint64(p));
            printJson(qv::json::orderedObject({{QStringLiteral("ptp"), phonescript::code(call.operation)},
                                               {QStringLiteral("params"), params},
                                               {QStringLiteral("out"), call.outSize ? QJsonValue(*call.outSize)
                                                                                    : QJsonValue()}}));
        });

    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("qvctl phones backend: no temporary folder"));
        return 1;
    }
    const QString temporary = root.contains(u"temporary") ? bkText(root, "temporary") : work.filePath(u"staging"_qs);
    std::optional<qv::phones::MTPFolderMemory> memory;
    if (root.contains(u"memory"))
        memory.emplace(root.contains(u"serial") ? bkText(root, "serial") : u"qvctl"_qs, bkText(root, "memory"));
    qv::phonescore::UploadLimits limits = qv::phonescore::UploadLimits::standard();
    if (root.contains(u"limits")) {
        const QJsonObject l = phonescript::object(root.value(u"limits"), "limits");
        limits.wholeMax = qint64(phonescript::unsignedNumber(l.value(u"wholeMax"), quint64(std::numeric_limits<qint64>::max()),
                                            "wholeMax"));
        limits.pieceSize = quint32(phonescript::unsignedNumber(l.value(u"pieceSize"), 0xFFFFFFFFu, "pieceSize"));
        if (limits.pieceSize == 0)
            bad(QStringLiteral("pieceSize: at least 1"));
    }
    const QString storageName = root.contains(u"defaultStorageName") ? bkText(root, "defaultStorageName")
                                                                      : BkBackend::localizedDefaultStorageName();
    BkBackend backend(recorder, *kind, storageName, temporary, memory, limits);
    backend.onSpaceChanged([](const QList<qv::phones::DeviceCatalog::Storage>& storages) {
        printJson(QJsonObject{{u"space"_qs, bkStoragesJson(storages)}});
    });

    BkRun run{backend, *driver, work.path(), phonescript::boolean(root, "dates", false)};
    int index = 0;
    for (const QJsonValue& v : bkArray(root, "steps")) {
        BkMembers line = bkStep(run, phonescript::object(v, "step"));
        line.prepend({QStringLiteral("step"), index++});
        printJson(qv::json::orderedObject(line));
    }
    printJson(QJsonObject{{u"records"_qs, bkRecords(*driver)}});
    return run.failed ? 1 : 0;
}

}  // namespace

QString phonesBackendHelp()
{
    return QStringLiteral(R"(Script of phones backend, a JSON object:
  {"kind": "android"|"iPhone", "storages": [{"id": N, "description"?: TEXT}...],
   "space"?: [{"storage": N, "capacity": N, "free"?: N}...], "folders"?: [PATH...],
   "files"?: [{"path": PATH, "text"|"hex"|"size": ...}...], "operations"?: "all"|"standard"|[CODE...],
   "mtp"?: BOOL, "canDeleteOneFile"?: BOOL, "canAcceptPTPCommands"?: BOOL, "sizesOnly"?: BOOL,
   "defaultStorageName"?: TEXT, "memory"?: FOLDER, "serial"?: TEXT, "temporary"?: FOLDER,
   "limits"?: {"wholeMax": N, "pieceSize": N}, "dates"?: BOOL, "steps": [STEP...]}
  The driver is seeded as by phones fake-driver: folders and files on the first storage, a storage's
  description is its StorageInfo description; a file given by "size" holds bytes i mod 251. PATH lists names from
  the phone's top level, the storage's name first (the driver's own paths in setThumbnail and the files have no
  storage name). "memory" keeps the folders listed through MTP in FOLDER under the serial (default "qvctl");
  "temporary" holds the download staging folders (default a fresh folder); "dates" prints dates, which are left
  out (null) by default since folder dates follow the clock.
  steps of the backend: {"open": true}  {"close": true}  {"capabilities": true}  {"storages": true}
         {"list": PATH}  {"listAll": true}  {"download": PATH, "to": FILE}  {"thumbnail": PATH, "maxPixelSize"?: N}
         {"upload": FOLDER-PATH, "name": NAME, "size": N | "text": TEXT | "hex": HEX | "source": FILE}
         {"createFolder": NAME, "in": PATH}  {"rename": PATH, "to": NAME}  {"move": PATH, "into": PATH}
         {"delete": PATH}
  steps of the driver: {"failNext": CODE, "on"?: CODE}  {"loseNext": CODE}  {"failOpen": CASE|null}
         {"hide": true}  {"reveal": BOOL (reopened)}  {"becomeReady": true}  {"catalogChanged": true}
         {"setSpace": {"storage", "capacity", "free"?}}  {"setThumbnail": {"path": [NAME...], "hex": HEX}}
  Every step prints {"step", "op", "result"} or {"step", "op", "error": CASE}: objects as {"path", "folder",
  "size", "modified", "created"}, listAll's absent answer as null, a download as {"size", "sha256"} of the file, a
  thumbnail as hex or null. An upload step of "size" beyond 64 MiB makes a sparse local file. Every call of the
  space handler prints {"space": [{"id", "name", "capacity", "free"}...]}; --trace prints every PTP command as
  {"ptp": CODE, "params": [N...], "out": BYTES|null} before it is sent. The last line is {"records":
  {"sentOperations", "opens", "snapshots", "openEdits", "largestOutData", "thumbnailRequests"}}.)");
}

namespace {

const Verb kPhonesBackendVerbs[] = {
    {"backend", "SCRIPT.json [--trace]   one JSON line per step of an image-capture backend over an in-memory "
                "camera driver, then the driver's records",
     phonesBackend},
};

}  // namespace

VerbTable phonesBackendVerbs()
{
    return kPhonesBackendVerbs;
}

}  // namespace qvctl
