// qvctl phones catalog|fake-driver: the device catalogue and the in-memory camera driver from outside.
//   phones catalog replay SCRIPT.json   runs the script's changes on a catalogue, one JSON line per query
//   phones fake-driver SCRIPT.json      seeds an in-memory driver, one JSON line per step, then its records
// The script formats are in the help (`qvctl phones --help`). A script that cannot be read or is not what the verb
// takes is a wrong line (exit 2); a driver call of the script that fails (an open, a download, a deletion) exits 1
// after the whole script ran. PTP answers are results, whatever their code.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "Commands.h"
#include "PhonesScriptJson.h"
#include "Phones/DeviceCatalog.h"
#include "Phones/FakeCameraDriver.h"
#include "PhonesCore/PTPCodec.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using DevCatalog = qv::phones::DeviceCatalog;
using DevDriver = qv::phones::FakeCameraDriver;
using DevCodec = qv::phonescore::PTPCodec;
using qv::phonescore::PhoneObject;
using qv::phonescore::PhonePath;

// The largest byte count a script may ask to send: the driver holds what it gets.
constexpr qint64 kDevMaxPayload = 64 * 1024 * 1024;
// Seconds that a time point holds on both sides of the epoch, with room to spare.
constexpr double kDevMaxSeconds = 9.0e9;

quint32 devU32(const QJsonValue& v, const char* what)
{
    return quint32(phonescript::unsignedNumber(v, 0xFFFFFFFFu, what));
}

quint16 devU16(const QJsonValue& v, const char* what)
{
    return quint16(phonescript::unsignedNumber(v, 0xFFFF, what));
}

std::optional<quint64> devOptionalU64(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return phonescript::unsignedNumber(v, std::numeric_limits<quint64>::max(), key);
}

std::optional<qint64> devOptionalSize(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return qint64(phonescript::unsignedNumber(v, quint64(std::numeric_limits<qint64>::max()), key));
}

std::optional<qv::WallClock::time_point> devOptionalTime(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    const double seconds = number(v, kDevMaxSeconds, key);
    return qv::WallClock::time_point(std::chrono::milliseconds(qint64(std::llround(seconds * 1000))));
}

QJsonArray devArray(const QJsonValue& v, const char* what)
{
    if (!v.isArray())
        bad(QStringLiteral("%1: a list").arg(QLatin1String(what)));
    return v.toArray();
}

QJsonArray devPathJson(const QStringList& components)
{
    return QJsonArray::fromStringList(components);
}

// ---- catalog replay

DevCatalog::Storage devStorage(const QJsonValue& v)
{
    const QJsonObject o = phonescript::object(v, "storage");
    if (!o.value(u"name").isString())
        bad(QStringLiteral("storage: a name is needed"));
    return DevCatalog::Storage{devU32(o.value(u"id"), "storage id"), o.value(u"name").toString(),
                               devOptionalU64(o, "capacity"), devOptionalU64(o, "free")};
}

QList<DevCatalog::Storage> devStorages(const QJsonValue& v)
{
    QList<DevCatalog::Storage> out;
    for (const QJsonValue& s : devArray(v, "storages"))
        out.append(devStorage(s));
    return out;
}

PhoneObject devObjectOf(const QJsonValue& v)
{
    const QJsonObject o = phonescript::object(v, "object");
    return PhoneObject{PhonePath(phonescript::names(o.value(u"path"), "path")), phonescript::boolean(o, "folder", false),
                       devOptionalSize(o, "size"), devOptionalTime(o, "modified"), devOptionalTime(o, "created")};
}

QJsonObject devObjectJson(const PhoneObject& o)
{
    return qv::json::orderedObject({{QStringLiteral("path"), devPathJson(o.path.components())},
                                    {QStringLiteral("folder"), o.isFolder},
                                    {QStringLiteral("size"), o.size ? phonescript::wide(quint64(*o.size)) : QJsonValue()},
                                    {QStringLiteral("modified"), phonescript::seconds(o.modified)},
                                    {QStringLiteral("created"), phonescript::seconds(o.created)}});
}

QJsonArray devObjectsJson(QList<PhoneObject> objects, bool sort)
{
    if (sort)
        std::sort(objects.begin(), objects.end(),
                  [](const PhoneObject& a, const PhoneObject& b) { return a.path < b.path; });
    QJsonArray out;
    for (const PhoneObject& o : objects)
        out.append(devObjectJson(o));
    return out;
}

QJsonValue devEntryJson(const std::optional<DevCatalog::Entry>& e)
{
    if (!e)
        return QJsonValue();
    return qv::json::orderedObject({{QStringLiteral("id"), e->id},
                                    {QStringLiteral("folder"), e->isFolder},
                                    {QStringLiteral("size"), e->size ? phonescript::wide(quint64(*e->size)) : QJsonValue()},
                                    {QStringLiteral("modified"), phonescript::seconds(e->modified)},
                                    {QStringLiteral("created"), phonescript::seconds(e->created)},
                                    {QStringLiteral("handle"), qint64(e->ptpHandle)}});
}

qv::phones::CameraItemSnapshot devItem(const QJsonValue& v)
{
    const QJsonObject o = phonescript::object(v, "load item");
    const qint64 id = qint64(phonescript::unsignedNumber(o.value(u"id"), quint64(std::numeric_limits<qint64>::max()), "item id"));
    return qv::phones::CameraItemSnapshot{id,
                                          phonescript::names(o.value(u"components"), "components"),
                                          phonescript::boolean(o, "folder", false),
                                          devOptionalSize(o, "size"),
                                          devOptionalTime(o, "modified"),
                                          devOptionalTime(o, "created"),
                                          o.contains(u"handle") ? devU32(o.value(u"handle"), "handle") : 0};
}

QJsonValue devQuery(const DevCatalog& catalog, const QJsonObject& step)
{
    const QString query = step.value(u"query").toString();
    const auto path = [&step] { return PhonePath(phonescript::names(step.value(u"path"), "path")); };
    if (query == u"allObjects")
        return devObjectsJson(catalog.allObjects(), false);
    if (query == u"rootListing")
        return devObjectsJson(catalog.rootListing(), false);
    if (query == u"children")
        return devObjectsJson(catalog.catalogChildren(path()), true);
    if (query == u"readAt")
        return phonescript::seconds(catalog.readAt());
    if (query == u"storages") {
        QJsonArray out;
        for (const DevCatalog::Storage& s : catalog.storages())
            out.append(qv::json::orderedObject({{QStringLiteral("id"), qint64(s.id)},
                                                {QStringLiteral("name"), s.name},
                                                {QStringLiteral("capacity"), phonescript::wide(s.capacity)},
                                                {QStringLiteral("free"), phonescript::wide(s.free)}}));
        return out;
    }
    if (query == u"entry")
        return devEntryJson(catalog.entry(path()));
    if (query == u"entryWithHandle")
        return devEntryJson(catalog.entry(devU32(step.value(u"handle"), "handle")));
    if (query == u"handle") {
        const auto h = catalog.handle(path());
        return h ? QJsonValue(qint64(*h)) : QJsonValue();
    }
    if (query == u"listedByMTP")
        return catalog.isListedByMTP(path());
    if (query == u"knownFolder")
        return catalog.isKnownFolder(path());
    if (query == u"storageRoot")
        return catalog.isStorageRoot(path());
    bad(QStringLiteral("catalog replay: unknown query \"%1\"").arg(query));
}

void devCatalogStep(DevCatalog& catalog, const QJsonObject& step)
{
    if (step.contains(u"load")) {
        QList<qv::phones::CameraItemSnapshot> items;
        for (const QJsonValue& item : devArray(step.value(u"load"), "load"))
            items.append(devItem(item));
        catalog.load(items, devOptionalTime(step, "now").value_or(qv::WallClock::time_point()));
    } else if (step.contains(u"replaceStorages")) {
        catalog.replaceStorages(devStorages(step.value(u"replaceStorages")));
    } else if (step.contains(u"updateSpace")) {
        const QJsonObject o = phonescript::object(step.value(u"updateSpace"), "updateSpace");
        catalog.updateSpace(devU32(o.value(u"storage"), "storage"), devOptionalU64(o, "capacity"),
                            devOptionalU64(o, "free"));
    } else if (step.contains(u"remember")) {
        const QJsonObject o = phonescript::object(step.value(u"remember"), "remember");
        catalog.remember(devU32(o.value(u"handle"), "handle"), PhonePath(phonescript::names(o.value(u"path"), "path")));
    } else if (step.contains(u"markListedByMTP")) {
        catalog.markListedByMTP(PhonePath(phonescript::names(step.value(u"markListedByMTP"), "markListedByMTP")));
    } else if (step.contains(u"recordListing")) {
        const QJsonObject o = phonescript::object(step.value(u"recordListing"), "recordListing");
        QList<PhoneObject> children;
        for (const QJsonValue& child : devArray(o.value(u"children"), "children"))
            children.append(devObjectOf(child));
        catalog.recordListing(PhonePath(phonescript::names(o.value(u"folder"), "folder")), std::move(children));
    } else if (step.contains(u"record")) {
        catalog.record(devObjectOf(step.value(u"record")));
    } else if (step.contains(u"relocate")) {
        const QJsonObject o = phonescript::object(step.value(u"relocate"), "relocate");
        catalog.relocate(PhonePath(phonescript::names(o.value(u"from"), "from")), PhonePath(phonescript::names(o.value(u"to"), "to")));
    } else if (step.contains(u"forget")) {
        catalog.forget(PhonePath(phonescript::names(step.value(u"forget"), "forget")));
    } else if (step.contains(u"query")) {
        printJson(qv::json::orderedObject({{QStringLiteral("query"), step.value(u"query").toString()},
                                           {QStringLiteral("result"), devQuery(catalog, step)}}));
    } else {
        bad(QStringLiteral("catalog replay: a step names none of the changes or a query"));
    }
}

int phonesCatalog(const QStringList& args)
{
    if (args.size() != 2 || args[0] != u"replay")
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones catalog"), args[1]);
    if (!script)
        bad(QStringLiteral("catalog replay: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    DevCatalog catalog(devStorages(root.value(u"storages").isUndefined() ? QJsonArray() : root.value(u"storages")),
                       devOptionalTime(root, "now").value_or(qv::WallClock::time_point()));
    for (const QJsonValue& step : devArray(root.value(u"steps"), "steps"))
        devCatalogStep(catalog, phonescript::object(step, "step"));
    return 0;
}

// ---- fake-driver

QSet<quint16> devOperations(const QJsonValue& v)
{
    if (v.isUndefined() || v == QJsonValue(u"all"_qs))
        return DevDriver::allOperations();
    if (v == QJsonValue(u"standard"_qs))
        return DevDriver::withoutAndroidExtension();
    QSet<quint16> codes;
    for (const QJsonValue& c : devArray(v, "operations"))
        codes.insert(devU16(c, "operation"));
    return codes;
}

QByteArray devPayload(const QJsonObject& data)
{
    if (data.contains(u"hex"))
        return phonescript::hexBytes(data.value(u"hex"), "hex");
    if (data.contains(u"text"))
        return data.value(u"text").toString().toUtf8();
    if (data.contains(u"string")) {
        const auto s = DevCodec::encodeString(data.value(u"string").toString());
        if (!s)
            bad(QStringLiteral("string: longer than a PTP string holds"));
        return *s;
    }
    if (data.contains(u"zeros"))
        return QByteArray(qsizetype(phonescript::unsignedNumber(data.value(u"zeros"), kDevMaxPayload, "zeros")), '\0');
    if (data.contains(u"objectInfo")) {
        const QJsonObject o = phonescript::object(data.value(u"objectInfo"), "objectInfo");
        const QString name = o.value(u"name").toString();
        const quint32 storage = devU32(o.value(u"storage"), "storage");
        const quint32 parent = o.contains(u"parent") ? devU32(o.value(u"parent"), "parent") : 0;
        const DevCodec::ObjectInfo info =
            phonescript::boolean(o, "folder", false)
                ? DevCodec::ObjectInfo::folder(name, storage, parent)
                : DevCodec::ObjectInfo::file(name, devOptionalSize(o, "size").value_or(0), storage, parent);
        const auto dataset = DevCodec::encodeObjectInfo(info);
        if (!dataset)
            bad(QStringLiteral("objectInfo: the name does not fit a PTP string"));
        return *dataset;
    }
    bad(QStringLiteral("data: one of hex, text, string, zeros or objectInfo"));
}

QJsonObject devSnapshotItem(const qv::phones::CameraItemSnapshot& s)
{
    return qv::json::orderedObject({{QStringLiteral("id"), s.id},
                                    {QStringLiteral("components"), devPathJson(s.components)},
                                    {QStringLiteral("folder"), s.isFolder},
                                    {QStringLiteral("size"), s.size ? phonescript::wide(quint64(*s.size)) : QJsonValue()},
                                    {QStringLiteral("handle"), qint64(s.ptpHandle)}});
}

QJsonValue devOutcome(const qv::Expected<void, qv::phonescore::PhoneError>& r, bool& failed)
{
    if (r)
        return u"ok"_qs;
    failed = true;
    return qv::rawString(r.error());
}

qint64 devItemId(const QJsonValue& v)
{
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || std::abs(v.toDouble()) > 9007199254740992.0)
        bad(QStringLiteral("item: a whole number"));
    return qint64(v.toDouble());
}

using DevMembers = QList<std::pair<QString, QJsonValue>>;

DevMembers devPTPStep(DevDriver& driver, const QJsonObject& step)
{
    const quint16 op = devU16(step.value(u"ptp"), "ptp");
    QList<quint32> params;
    const QJsonArray given = step.contains(u"params") ? devArray(step.value(u"params"), "params") : QJsonArray();
    if (given.size() > 5)
        bad(QStringLiteral("params: at most five"));
    for (const QJsonValue& p : given)
        params.append(devU32(p, "param"));
    std::optional<QByteArray> out;
    if (step.contains(u"data"))
        out = devPayload(phonescript::object(step.value(u"data"), "data"));
    const auto reply = driver.sendPTP(DevCodec::command(op, params), out, {});
    const auto response = reply ? DevCodec::response(reply->response) : std::nullopt;
    QJsonArray answered;
    if (response)
        for (const quint32 p : response->params)
            answered.append(qint64(p));
    const QByteArray data = reply ? reply->data : QByteArray();
    return {
        {QStringLiteral("op"), phonescript::code(op)},
        {QStringLiteral("code"), response ? QJsonValue(phonescript::code(response->code)) : QJsonValue()},
        {QStringLiteral("params"), answered},
        {QStringLiteral("dataLength"), qint64(data.size())},
        {QStringLiteral("data"), data.size() <= 512 ? QJsonValue(QString::fromLatin1(data.toHex())) : QJsonValue()}};
}

DevMembers devDriverStep(DevDriver& driver, const QJsonObject& step, bool& failed)
{
    const std::stop_token none;
    const auto optionalCode = [&step](const char* key) -> std::optional<quint16> {
        const QJsonValue v = step.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return devU16(v, key);
    };
    if (step.contains(u"ptp"))
        return devPTPStep(driver, step);
    if (step.contains(u"failNext")) {
        driver.failNextPTP(devU16(step.value(u"failNext"), "failNext"), optionalCode("on"));
        return {{u"failNext"_qs, true}};
    }
    if (step.contains(u"loseNext")) {
        driver.loseNextResponse(devU16(step.value(u"loseNext"), "loseNext"));
        return {{u"loseNext"_qs, true}};
    }
    if (step.contains(u"failOpen")) {
        const QJsonValue v = step.value(u"failOpen");
        std::optional<qv::phonescore::PhoneError> error;
        if (!v.isNull()) {
            error = qv::enumFromString<qv::phonescore::PhoneError>(v.toString());
            if (!error)
                bad(QStringLiteral("failOpen: a phone error's case name or null"));
        }
        driver.failOpen(error);
        return {{u"failOpen"_qs, v}};
    }
    if (step.contains(u"open"))
        return {{u"open"_qs, devOutcome(driver.openSession(none), failed)}};
    if (step.contains(u"close")) {
        driver.closeSession(none);
        return {{u"close"_qs, u"ok"_qs}};
    }
    if (step.contains(u"snapshot")) {
        QJsonArray items;
        for (const auto& s : driver.snapshot(none))
            items.append(devSnapshotItem(s));
        return {{u"snapshot"_qs, items}};
    }
    if (step.contains(u"hide")) {
        driver.hideCatalog();
        return {{u"hide"_qs, true}};
    }
    if (step.contains(u"reveal")) {
        driver.revealCatalog(phonescript::boolean(step, "reveal", true));
        return {{u"reveal"_qs, step.value(u"reveal")}};
    }
    if (step.contains(u"becomeReady")) {
        driver.becomeReady();
        return {{u"becomeReady"_qs, true}};
    }
    if (step.contains(u"catalogChanged")) {
        driver.catalogDidChange();
        return {{u"catalogChanged"_qs, true}};
    }
    if (step.contains(u"sizesOnly")) {
        driver.keepSizesOnly();
        return {{u"sizesOnly"_qs, true}};
    }
    if (step.contains(u"setSpace")) {
        const QJsonObject o = phonescript::object(step.value(u"setSpace"), "setSpace");
        driver.setSpace(devU32(o.value(u"storage"), "storage"),
                        phonescript::unsignedNumber(o.value(u"capacity"), std::numeric_limits<quint64>::max(), "capacity"),
                        devOptionalU64(o, "free"));
        return {{u"setSpace"_qs, true}};
    }
    if (step.contains(u"setThumbnail")) {
        const QJsonObject o = phonescript::object(step.value(u"setThumbnail"), "setThumbnail");
        driver.setThumbnail(phonescript::hexBytes(o.value(u"hex"), "hex"), phonescript::names(o.value(u"path"), "path"));
        return {{u"setThumbnail"_qs, true}};
    }
    if (step.contains(u"thumbnail")) {
        const auto t = driver.thumbnail(devItemId(step.value(u"thumbnail")), 256, none);
        return {{u"thumbnail"_qs, t && *t ? QJsonValue(QString::fromLatin1((*t)->toHex())) : QJsonValue()}};
    }
    if (step.contains(u"delete"))
        return {{u"delete"_qs, devOutcome(driver.delete_(devItemId(step.value(u"delete")), none), failed)}};
    if (step.contains(u"download")) {
        if (!step.value(u"to").isString() || !step.value(u"as").isString())
            bad(QStringLiteral("download: \"to\" (a folder) and \"as\" (a name) are needed"));
        return {{u"download"_qs,
                 devOutcome(driver.download(devItemId(step.value(u"download")), step.value(u"to").toString(),
                                            step.value(u"as").toString(), none),
                            failed)}};
    }
    bad(QStringLiteral("fake-driver: a step names nothing the driver does"));
}

QJsonObject devRecords(const DevDriver& driver)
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
                                    {QStringLiteral("openEdits"), openEdits},
                                    {QStringLiteral("largestOutData"), driver.largestOutData()},
                                    {QStringLiteral("snapshots"), driver.snapshots()},
                                    {QStringLiteral("thumbnailRequests"), thumbs},
                                    {QStringLiteral("ready"), driver.isCatalogReady()},
                                    {QStringLiteral("generation"), driver.catalogGeneration()},
                                    {QStringLiteral("stale"), driver.isCatalogStale()}});
}

int phonesFakeDriver(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto script = readJsonFile(QStringLiteral("phones fake-driver"), args[0]);
    if (!script)
        bad(QStringLiteral("fake-driver: the script cannot be read"));
    const QJsonObject root = phonescript::object(*script, "script");
    DevDriver::Seed seed;
    for (const QJsonValue& v :
         root.contains(u"storages") ? devArray(root.value(u"storages"), "storages") : QJsonArray()) {
        const QJsonObject s = phonescript::object(v, "storage");
        seed.storages.append({devU32(s.value(u"id"), "storage id"), s.value(u"name").toString()});
    }
    for (const QJsonValue& v : root.contains(u"folders") ? devArray(root.value(u"folders"), "folders") : QJsonArray())
        seed.folders.append(phonescript::names(v, "folder"));
    for (const QJsonValue& v : root.contains(u"files") ? devArray(root.value(u"files"), "files") : QJsonArray()) {
        const QJsonObject f = phonescript::object(v, "file");
        seed.files.insert(phonescript::names(f.value(u"path"), "path"),
                          f.contains(u"hex") || f.contains(u"text") ? devPayload(f) : QByteArray());
    }
    seed.operations = devOperations(root.value(u"operations"));
    seed.isMTP = phonescript::boolean(root, "mtp", true);
    seed.canDeleteOneFile = phonescript::boolean(root, "canDeleteOneFile", true);
    seed.canAcceptPTPCommands = phonescript::boolean(root, "canAcceptPTPCommands", true);
    DevDriver driver(std::move(seed));
    for (const QJsonValue& v : root.contains(u"space") ? devArray(root.value(u"space"), "space") : QJsonArray()) {
        const QJsonObject s = phonescript::object(v, "space");
        driver.setSpace(devU32(s.value(u"storage"), "storage"),
                        phonescript::unsignedNumber(s.value(u"capacity"), std::numeric_limits<quint64>::max(), "capacity"),
                        devOptionalU64(s, "free"));
    }
    if (phonescript::boolean(root, "sizesOnly", false))
        driver.keepSizesOnly();

    bool failed = false;
    int index = 0;
    for (const QJsonValue& v : devArray(root.value(u"steps"), "steps")) {
        DevMembers line = devDriverStep(driver, phonescript::object(v, "step"), failed);
        line.prepend({QStringLiteral("step"), index++});
        printJson(qv::json::orderedObject(line));
    }
    printJson(QJsonObject{{u"records"_qs, devRecords(driver)}});
    return failed ? 1 : 0;
}

}  // namespace

QString phonesDeviceHelp()
{
    return QStringLiteral(R"(Script of phones catalog replay, a JSON object:
  {"storages": [STORAGE...], "now": SECONDS, "steps": [STEP...]}
  STORAGE {"id": N, "name": TEXT, "capacity"?: N, "free"?: N}   PATH a list of names, the storage's first
  ITEM {"id": N, "components": [NAME...], "folder"?: BOOL, "size"?: N, "modified"?: SECONDS, "created"?: SECONDS,
        "handle"?: N}
  OBJECT {"path": PATH, "folder"?: BOOL, "size"?: N, "modified"?: SECONDS, "created"?: SECONDS}
  steps: {"load": [ITEM...], "now": SECONDS}  {"replaceStorages": [STORAGE...]}
         {"updateSpace": {"storage": N, "capacity"?: N, "free"?: N}}  {"remember": {"handle": N, "path": PATH}}
         {"markListedByMTP": PATH}  {"recordListing": {"folder": PATH, "children": [OBJECT...]}}
         {"record": OBJECT}  {"relocate": {"from": PATH, "to": PATH}}  {"forget": PATH}
         {"query": allObjects|rootListing|storages|readAt}  {"query": children|entry|handle|listedByMTP|
         knownFolder|storageRoot, "path": PATH}  {"query": "entryWithHandle", "handle": N}
  Each query prints {"query", "result"}: objects as {"path", "folder", "size", "modified", "created"} (children
  sorted by path), entries as {"id", "folder", "size", "modified", "created", "handle"}, null for none.
Script of phones fake-driver, a JSON object:
  {"storages": [{"id": N, "name": TEXT}...], "folders": [PATH...], "files": [{"path": PATH, "text"|"hex": ...}...],
   "operations"?: "all"|"standard"|[CODE...], "mtp"?: BOOL, "canDeleteOneFile"?: BOOL,
   "canAcceptPTPCommands"?: BOOL, "space"?: [{"storage": N, "capacity": N, "free"?: N}...], "sizesOnly"?: BOOL,
   "steps": [STEP...]}
  steps: {"ptp": CODE, "params"?: [N...], "data"?: {"hex": HEX}|{"text": TEXT}|{"string": TEXT}|{"zeros": N}|
         {"objectInfo": {"name", "storage", "parent"?, "size"?, "folder"?}}}
         {"failNext": CODE, "on"?: CODE}  {"loseNext": CODE}  {"failOpen": CASE|null}  {"open": true}
         {"close": true}  {"snapshot": true}  {"hide": true}  {"reveal": BOOL (reopened)}  {"becomeReady": true}
         {"catalogChanged": true}  {"sizesOnly": true}  {"setSpace": {"storage", "capacity", "free"?}}
         {"setThumbnail": {"path": PATH, "hex": HEX}}  {"thumbnail": ITEM}  {"delete": ITEM}
         {"download": ITEM, "to": FOLDER, "as": NAME}
  Every step prints a line starting with "step" (its index): a ptp step {"step", "op", "code" (null when the response was lost), "params", "dataLength", "data" (hex, null
  past 512 bytes)}; the others print what they did or the error's case; the last line is
  {"records": {"sentOperations", "opens", "openEdits", "largestOutData", "snapshots", "thumbnailRequests",
  "ready", "generation", "stale"}}.
  N and CODE are JSON numbers up to 2^53 or decimal or "0x" texts; SECONDS count from 1970 in UTC; 64-bit figures
  print as decimal texts.)");
}

namespace {

const Verb kPhonesDeviceVerbs[] = {
    {"catalog", "replay SCRIPT.json   one JSON line per query of the script", phonesCatalog},
    {"fake-driver", "SCRIPT.json   one JSON line per step of an in-memory camera driver, then its records",
     phonesFakeDriver},
};

}  // namespace

VerbTable phonesDeviceVerbs()
{
    return kPhonesDeviceVerbs;
}

}  // namespace qvctl
