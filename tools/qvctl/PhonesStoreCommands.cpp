// qvctl phones stem|ids|planner|notices-memory|mtp-folders: the phones' identifiers, domain planning, notices and
// folder memory from outside.
//   phones stem SERIAL                          the file-name stem of the serial
//   phones ids replay SCRIPT.json               {"table": TABLE | "tableFile": FILE, "steps": [...]} with steps
//       {"identifier": PATH} -> the identifier or "none"; {"path": ID} -> PATH or "none";
//       {"move": [FROM, TO]} and {"forget": PATH} -> "ok"; {"encode": true} -> the coded table;
//       {"decode": TABLE} -> "ok" (the table replaced) or "failed"; then the coded table. A PATH is an array of
//       component texts; a table file is read as the identity store reads one (repairs and all).
//   phones planner replay SCRIPT.json           {"steps": [...]} with {"enable": {"existing": [SERIAL...],
//       "connected": [IDENTITY...]}}, {"disable": true}, {"appeared": IDENTITY}, {"disappeared": SERIAL}; after each,
//       {"actions": [["register", SERIAL, NAME, KIND] | ["remove", SERIAL]...], "registered": [SERIAL...]}
//   phones notices-memory replay SCRIPT.json    {"steps": [{"show": NOTICE, "serial": S} | {"ended": S}]}; each
//       show's answer, true or false
//   phones mtp-folders save DIR SERIAL PATHS.json   PATHS.json an array of PATHs; prints the file's name and content
//   phones mtp-folders read DIR SERIAL          the paths read, as one array of PATHs
// A malformed command line or script exits 2; a file that cannot be read or written, or a save that fails, exits 1.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Commands.h"
#include "Phones/IdentityStore.h"
#include "Phones/MTPFolderMemory.h"
#include "Phones/PhonesFiles.h"
#include "PhonesCore/ConnectionNotices.h"
#include "PhonesCore/DomainLifecycle.h"
#include "PhonesCore/ItemIdentityTable.h"
#include "PhonesCore/LocalFiles.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qvctl {

namespace {

using qv::phonescore::PhonePath;

// A script or path list is small; a larger file is no script.
constexpr qint64 kStoreScriptMax = qint64(16) << 20;

int storeUsage()
{
    err(QStringLiteral("usage: qvctl phones stem SERIAL | ids replay SCRIPT.json | planner replay SCRIPT.json | "
                       "notices-memory replay SCRIPT.json | mtp-folders save DIR SERIAL PATHS.json | "
                       "mtp-folders read DIR SERIAL"));
    return 2;
}

QString storeCompact(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The file's JSON; none (with the reason on stderr) when it cannot be read or parsed.
std::optional<QJsonValue> storeReadJson(const QString& path, bool* unreadable)
{
    const auto bytes = qv::phonescore::LocalFiles::read(QDir::current().absoluteFilePath(path), kStoreScriptMax);
    if (!bytes) {
        err(QStringLiteral("qvctl phones: %1 cannot be read (%2)").arg(path, qv::rawString(bytes.error())));
        *unreadable = true;
        return std::nullopt;
    }
    auto parsed = qv::json::parse(*bytes);
    if (!parsed) {
        err(QStringLiteral("qvctl phones: %1 is no JSON: %2").arg(path, parsed.error().description));
        return std::nullopt;
    }
    return *parsed;
}

std::optional<PhonePath> storePath(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList components;
    for (const QJsonValue& component : value.toArray()) {
        if (!component.isString())
            return std::nullopt;
        components.append(component.toString());
    }
    return PhonePath(components);
}

QJsonArray storePathJson(const PhonePath& path)
{
    return QJsonArray::fromStringList(path.components());
}

int storeStem(const QStringList& args)
{
    if (args.size() != 1)
        return storeUsage();
    out(qv::phones::IdentityStore::fileStem(args[0]));
    return 0;
}

// Runs one identifier step; none for a malformed one.
std::optional<QString> idsStep(const QJsonObject& step, qv::phonescore::ItemIdentityTable& table)
{
    if (step.size() != 1)
        return std::nullopt;
    const QString verb = step.constBegin().key();
    const QJsonValue argument = step.constBegin().value();
    if (verb == u"identifier") {
        const auto path = storePath(argument);
        if (!path)
            return std::nullopt;
        return table.identifier(*path).value_or(QStringLiteral("none"));
    }
    if (verb == u"path") {
        if (!argument.isString())
            return std::nullopt;
        const auto path = table.path(argument.toString());
        return path ? storeCompact(storePathJson(*path)) : QStringLiteral("none");
    }
    if (verb == u"move") {
        const QJsonArray pair = argument.toArray();
        const auto from = storePath(pair.at(0));
        const auto to = storePath(pair.at(1));
        if (!argument.isArray() || pair.size() != 2 || !from || !to)
            return std::nullopt;
        table.move(*from, *to);
        return QStringLiteral("ok");
    }
    if (verb == u"forget") {
        const auto path = storePath(argument);
        if (!path)
            return std::nullopt;
        table.forget(*path);
        return QStringLiteral("ok");
    }
    if (verb == u"encode")
        return storeCompact(table.toJson());
    if (verb == u"decode") {
        auto decoded = qv::phonescore::ItemIdentityTable::fromJson(argument);
        if (!decoded)
            return QStringLiteral("failed");
        table = std::move(*decoded);
        return QStringLiteral("ok");
    }
    return std::nullopt;
}

int storeIds(const QStringList& args)
{
    if (args.size() != 2 || args[0] != u"replay")
        return storeUsage();
    bool unreadable = false;
    const auto script = storeReadJson(args[1], &unreadable);
    if (!script)
        return unreadable ? 1 : 2;
    const QJsonObject object = script->toObject();
    if (!script->isObject() || !object.value(QStringLiteral("steps")).isArray())
        return storeUsage();
    qv::phonescore::ItemIdentityTable table;
    if (object.contains(QStringLiteral("table"))) {
        auto decoded = qv::phonescore::ItemIdentityTable::fromJson(object.value(QStringLiteral("table")));
        if (!decoded) {
            err(QStringLiteral("qvctl phones ids: the table does not decode: %1").arg(decoded.error().description));
            return 2;
        }
        table = std::move(*decoded);
    } else if (const QJsonValue file = object.value(QStringLiteral("tableFile")); file.isString()) {
        table = qv::phones::IdentityStore::loadFile(QDir::current().absoluteFilePath(file.toString()));
    }
    QStringList lines;
    for (const QJsonValue& step : object.value(QStringLiteral("steps")).toArray()) {
        const auto line = idsStep(step.toObject(), table);
        if (!line)
            return storeUsage();
        lines.append(*line);
    }
    lines.append(storeCompact(table.toJson()));
    for (const QString& line : std::as_const(lines))
        out(line);
    return 0;
}

std::optional<qv::phonescore::DeviceIdentity> storeIdentity(const QJsonValue& value)
{
    auto identity = qv::phonescore::DeviceIdentity::fromJson(value);
    return identity ? std::optional(std::move(*identity)) : std::nullopt;
}

QJsonArray plannerActionsJson(const QList<qv::phonescore::DomainAction>& actions)
{
    QJsonArray array;
    for (const auto& action : actions) {
        if (const auto* add = std::get_if<qv::phonescore::RegisterDomain>(&action))
            array.append(QJsonArray{QStringLiteral("register"), add->identity.serial, add->identity.name,
                                    qv::rawString(add->identity.kind)});
        else
            array.append(QJsonArray{QStringLiteral("remove"), std::get<qv::phonescore::RemoveDomain>(action).serial});
    }
    return array;
}

int storePlanner(const QStringList& args)
{
    if (args.size() != 2 || args[0] != u"replay")
        return storeUsage();
    bool unreadable = false;
    const auto script = storeReadJson(args[1], &unreadable);
    if (!script)
        return unreadable ? 1 : 2;
    const QJsonValue steps = script->toObject().value(QStringLiteral("steps"));
    if (!steps.isArray())
        return storeUsage();
    qv::phonescore::DomainLifecycle planner;
    QStringList lines;
    for (const QJsonValue& stepValue : steps.toArray()) {
        const QJsonObject step = stepValue.toObject();
        if (step.size() != 1)
            return storeUsage();
        const QString verb = step.constBegin().key();
        const QJsonValue argument = step.constBegin().value();
        QList<qv::phonescore::DomainAction> actions;
        if (verb == u"enable") {
            const QJsonValue existing = argument.toObject().value(QStringLiteral("existing"));
            const QJsonValue connected = argument.toObject().value(QStringLiteral("connected"));
            if (!existing.isArray() || !connected.isArray())
                return storeUsage();
            QStringList serials;
            for (const QJsonValue& serial : existing.toArray()) {
                if (!serial.isString())
                    return storeUsage();
                serials.append(serial.toString());
            }
            QList<qv::phonescore::DeviceIdentity> phones;
            for (const QJsonValue& phone : connected.toArray()) {
                auto identity = storeIdentity(phone);
                if (!identity)
                    return storeUsage();
                phones.append(std::move(*identity));
            }
            actions = planner.enable(serials, phones);
        } else if (verb == u"disable") {
            actions = planner.disable();
        } else if (verb == u"appeared") {
            auto identity = storeIdentity(argument);
            if (!identity)
                return storeUsage();
            actions = planner.deviceAppeared(*identity);
        } else if (verb == u"disappeared" && argument.isString()) {
            actions = planner.deviceDisappeared(argument.toString());
        } else {
            return storeUsage();
        }
        QJsonArray registered;
        for (const auto& identity : planner.registered())
            registered.append(identity.serial);
        lines.append(QString::fromUtf8(qv::json::toBytes(qv::json::orderedObject(
            {{QStringLiteral("actions"), plannerActionsJson(actions)}, {QStringLiteral("registered"), registered}}))));
    }
    for (const QString& line : std::as_const(lines))
        out(line);
    return 0;
}

int storeNotices(const QStringList& args)
{
    if (args.size() != 2 || args[0] != u"replay")
        return storeUsage();
    bool unreadable = false;
    const auto script = storeReadJson(args[1], &unreadable);
    if (!script)
        return unreadable ? 1 : 2;
    const QJsonValue steps = script->toObject().value(QStringLiteral("steps"));
    if (!steps.isArray())
        return storeUsage();
    qv::phonescore::ConnectionNotices notices;
    QStringList lines;
    for (const QJsonValue& stepValue : steps.toArray()) {
        const QJsonObject step = stepValue.toObject();
        if (step.contains(QStringLiteral("show"))) {
            const auto notice =
                qv::enumFromString<qv::phonescore::PhoneNotice>(step.value(QStringLiteral("show")).toString());
            const QJsonValue serial = step.value(QStringLiteral("serial"));
            if (!notice || !serial.isString())
                return storeUsage();
            lines.append(notices.shouldShow(*notice, serial.toString()) ? QStringLiteral("true")
                                                                        : QStringLiteral("false"));
        } else if (const QJsonValue ended = step.value(QStringLiteral("ended")); ended.isString()) {
            notices.connectionEnded(ended.toString());
        } else {
            return storeUsage();
        }
    }
    for (const QString& line : std::as_const(lines))
        out(line);
    return 0;
}

int storeMtpFolders(const QStringList& args)
{
    if (args.size() == 3 && args[0] == u"read") {
        QJsonArray paths;
        for (const PhonePath& path : qv::phones::MTPFolderMemory(args[2], args[1]).folders())
            paths.append(storePathJson(path));
        out(storeCompact(paths));
        return 0;
    }
    if (args.size() != 4 || args[0] != u"save")
        return storeUsage();
    bool unreadable = false;
    const auto list = storeReadJson(args[3], &unreadable);
    if (!list)
        return unreadable ? 1 : 2;
    if (!list->isArray())
        return storeUsage();
    QSet<PhonePath> paths;
    for (const QJsonValue& value : list->toArray()) {
        const auto path = storePath(value);
        if (!path)
            return storeUsage();
        paths.insert(*path);
    }
    const qv::phones::MTPFolderMemory memory(args[2], args[1]);
    if (!memory.save(paths))
        return 1;
    const QString file = memory.filePath();
    out(file.mid(file.lastIndexOf(u'/') + 1));
    out(QString::fromUtf8(qv::phones::PhonesFiles::read(file).value_or(QByteArray())));
    return 0;
}

}  // namespace

namespace {

const Verb kPhonesStoreVerbs[] = {
    {"stem", "SERIAL   the file stem of a phone's stored identities", storeStem},
    {"ids", "replay SCRIPT.json   the item identity table over a script (format: PhonesStoreCommands.cpp)", storeIds},
    {"planner", "replay SCRIPT.json   the domain planner over a script", storePlanner},
    {"notices-memory", "replay SCRIPT.json   the connection notices' memory over a script", storeNotices},
    {"mtp-folders", "save DIR SERIAL PATHS.json | read DIR SERIAL   the MTP folder memory", storeMtpFolders},
};

}  // namespace

VerbTable phonesStoreVerbs()
{
    return kPhonesStoreVerbs;
}

}  // namespace qvctl
