// qvctl explorer: the text rules, folder writability and scripted runs of the in-memory file system.
//
//   qvctl explorer text prefix FILE MAXBYTES     the text of the file's first bytes as a JSON string, or null
//   qvctl explorer text content FILE             the whole file as copied text, a JSON string or null
//   qvctl explorer text copyable MIME            true or false
//   qvctl explorer writable PATH --disk true|false [--phones JSON]   true or false; JSON is an array of connected
//                                                phones as the agent publishes them ({"id","name","url",...})
//   qvctl explorer scenario FILE.json            one JSON line per call
//
// The scenario file is one object. Everything but "calls" is optional and sets up the in-memory file system:
//   "entries":      [{"path", "dir": bool, "size", "hidden": bool, "package": bool, "name", "displayName"}]
//   "texts":        [{"path", "text", "reportedSize"}]          "data": [{"path", "base64"}]
//   "volumePaths", "homePaths": [path]                          "availableCapacity": bytes
//   "capacities":   [{"path", "total", "free"}]                 "volumes": [{"prefix", "id"}]
//   "attributes":   [{"path", "permissions", "owner", "group"}] "uploadStates": [{"path", "states": [case]}]
//   "fail":         {"copy"|"trash"|"remove": {path: OperationError case}, "enumerate": {path: FileSystemError
//                    case}, "midway": [path], "occupied": {path: bytes}, "corrupt": [path]}
//   "calls":        [{"call": NAME, arguments}] in order, NAME and its arguments one of
//                   contents|entry|freeSpace|capacity|writable|volumeId|identity|remove|trash|mkdir|mkfile|
//                   attributes|uploadState|exists|size {"path"}; volumes|home|trashed|removed; textPrefix
//                   {"path", "maxBytes"}; tail {"path", "bytes"}; range {"path", "offset", "length"};
//                   copy|move|verify {"source", "destination"}; write {"path", "base64"}; archive {"sources",
//                   "destination", "fail": case} (Compress with the recording archiver: outcomes and progress);
//                   tally {"path"} (the folder size under a clock that never moves: reports and tally);
//                   copyMove, delete, marks (ExplorerOperationCommands.cpp); push, undo, redo
//                   (ExplorerUndoCommands.cpp)
// Each call prints {"call": NAME, "result": VALUE} or {"call": NAME, "error": CASE} (a FileSystemError or
// OperationError case, or "cancelled"); entries are FileEntry JSON, bytes base64. An unknown call or bad file: a
// message and exit 2.

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/ArchiveOperation.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FolderSize.h"
#include "ExplorerCore/TextContent.h"
#include "PathFile.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

QJsonValue explorerFsOptionalText(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// A count from the command line or a scenario, bounded before any use.
qint64 bounded(qint64 value, qint64 low, qint64 high)
{
    return std::clamp(value, low, high);
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes)
{
    QFile file;
    QString problem;
    if (!openPath(file, path, QIODevice::ReadOnly, &problem)) {
        err(QStringLiteral("qvctl explorer text: ") + problem);
        return std::nullopt;
    }
    return file.read(maxBytes);
}

int textRules(const QStringList& args)
{
    const QString verb = args.value(0);
    if (verb == u"prefix" && args.size() == 3) {
        bool ok = false;
        const qint64 maxBytes = args[2].toLongLong(&ok);
        if (!ok)
            return wrongLine();
        const auto bytes = readFile(args[1], bounded(maxBytes, 0, TextFileContent::maxBytes));
        if (!bytes)
            return 1;
        printJson(explorerFsOptionalText(TextDecoding::decode(*bytes)));
    } else if (verb == u"content" && args.size() == 2) {
        const auto bytes = readFile(args[1], TextFileContent::maxBytes);
        if (!bytes)
            return 1;
        printJson(explorerFsOptionalText(TextFileContent::decode(*bytes)));
    } else if (verb == u"copyable" && args.size() == 2) {
        out(TextFileContent::isCopyable(args[1]) ? QStringLiteral("true") : QStringLiteral("false"));
    } else {
        return wrongLine();
    }
    return 0;
}

int writable(const QStringList& args)
{
    if (args.size() < 3 || args[1] != u"--disk" || (args[2] != u"true" && args[2] != u"false"))
        return wrongLine();
    QList<qv::ConnectedPhone> phones;
    if (args.size() == 5 && args[3] == u"--phones") {
        const auto json = parseJson(args[4]);
        if (!json || !json->isArray())
            return wrongLine();
        for (const QJsonValue& v : json->toArray()) {
            auto phone = qv::ConnectedPhone::fromJson(v);
            if (!phone) {
                err(QStringLiteral("qvctl explorer writable: not a phone: ") + QString::fromUtf8(qv::json::toBytes(v)));
                return 2;
            }
            phones.append(std::move(*phone));
        }
    } else if (args.size() != 3) {
        return wrongLine();
    }
    out(FolderWritability::isWritable(args[0], args[2] == u"true", phones) ? QStringLiteral("true")
                                                                           : QStringLiteral("false"));
    return 0;
}

QString failureName(const ReadFailure& failure)
{
    if (const auto* e = std::get_if<FileSystemError>(&failure))
        return qv::rawString(*e);
    return QStringLiteral("cancelled");
}

QString failureName(const ChangeFailure& failure)
{
    if (const auto* e = std::get_if<OperationError>(&failure))
        return qv::rawString(*e);
    return QStringLiteral("cancelled");
}

QString failureName(OperationError error)
{
    return qv::rawString(error);
}

template <class T, class E, class F>
QJsonObject answer(const qv::Expected<T, E>& result, F&& toJson)
{
    if (!result)
        return {{QStringLiteral("error"), failureName(result.error())}};
    if constexpr (std::is_void_v<T>)
        return {{QStringLiteral("result"), QJsonValue()}};
    else
        return {{QStringLiteral("result"), toJson(*result)}};
}

QJsonArray entriesJson(const QList<FileEntry>& entries)
{
    QJsonArray out;
    for (const FileEntry& e : entries)
        out.append(e.toJson());
    return out;
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray unbase64(const QJsonValue& value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

const auto kNoJson = [](const auto&) { return QJsonValue(); };

struct ScenarioError {
    QString message;
};

template <class E>
E caseOf(const QJsonValue& value)
{
    const auto e = qv::enumFromString<E>(value.toString());
    if (!e)
        throw ScenarioError{QStringLiteral("not a case: ") + value.toString()};
    return *e;
}

void setUp(FakeFileSystem& fs, const QJsonObject& s)
{
    constexpr qint64 kMaxSize = qint64(1) << 53;
    for (const QJsonValue& v : s.value(u"entries").toArray()) {
        const QJsonObject e = v.toObject();
        const auto optionalString = [&](const char* key) {
            const QJsonValue value = e.value(QLatin1StringView(key));
            return value.isString() ? std::optional(value.toString()) : std::nullopt;
        };
        fs.add(e.value(u"path").toString(), e.value(u"dir").toBool(),
               bounded(e.value(u"size").toInteger(), 0, kMaxSize), e.value(u"hidden").toBool(),
               e.value(u"package").toBool(), optionalString("name"), optionalString("displayName"));
    }
    for (const QJsonValue& v : s.value(u"texts").toArray()) {
        const QJsonObject t = v.toObject();
        const QJsonValue reported = t.value(u"reportedSize");
        fs.setText(t.value(u"text").toString(), t.value(u"path").toString(),
                   reported.isDouble() ? std::optional(bounded(reported.toInteger(), 0, kMaxSize)) : std::nullopt);
    }
    for (const QJsonValue& v : s.value(u"data").toArray())
        fs.setData(unbase64(v.toObject().value(u"base64")), v.toObject().value(u"path").toString());
    const auto paths = [&](const char* key) {
        QStringList out;
        for (const QJsonValue& v : s.value(QLatin1StringView(key)).toArray())
            out << v.toString();
        return out;
    };
    fs.setVolumePaths(paths("volumePaths"));
    fs.setHomePaths(paths("homePaths"));
    if (s.value(u"availableCapacity").isDouble())
        fs.setAvailableCapacity(bounded(s.value(u"availableCapacity").toInteger(), -1, kMaxSize));
    for (const QJsonValue& v : s.value(u"capacities").toArray()) {
        const QJsonObject c = v.toObject();
        fs.setCapacity(DriveCapacity::make(quint64(bounded(c.value(u"total").toInteger(), 0, kMaxSize)),
                                           quint64(bounded(c.value(u"free").toInteger(), 0, kMaxSize))),
                       c.value(u"path").toString());
    }
    for (const QJsonValue& v : s.value(u"volumes").toArray())
        fs.setVolume(v.toObject().value(u"id").toString(), v.toObject().value(u"prefix").toString());
    for (const QJsonValue& v : s.value(u"attributes").toArray()) {
        const QJsonObject a = v.toObject();
        FileAttributes attributes;
        if (a.value(u"permissions").isDouble())
            attributes.posixPermissions = int(bounded(a.value(u"permissions").toInteger(), 0, 07777));
        if (a.value(u"owner").isString())
            attributes.ownerName = a.value(u"owner").toString();
        if (a.value(u"group").isString())
            attributes.groupName = a.value(u"group").toString();
        fs.setAttributes(attributes, a.value(u"path").toString());
    }
    for (const QJsonValue& v : s.value(u"uploadStates").toArray()) {
        QList<DeviceUploadState> states;
        for (const QJsonValue& state : v.toObject().value(u"states").toArray())
            states << caseOf<DeviceUploadState>(state);
        fs.setDeviceUploadStates(states, v.toObject().value(u"path").toString());
    }
    const QJsonObject fail = s.value(u"fail").toObject();
    const auto each = [&](const char* key, auto&& apply) {
        const QJsonObject map = fail.value(QLatin1StringView(key)).toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            apply(it.key(), it.value());
    };
    each("copy", [&](const QString& p, const QJsonValue& v) { fs.failCopy(p, caseOf<OperationError>(v)); });
    each("trash", [&](const QString& p, const QJsonValue& v) { fs.failTrash(p, caseOf<OperationError>(v)); });
    each("remove", [&](const QString& p, const QJsonValue& v) { fs.failRemove(p, caseOf<OperationError>(v)); });
    each("enumerate", [&](const QString& p, const QJsonValue& v) { fs.failEnumerate(p, caseOf<FileSystemError>(v)); });
    each("occupied", [&](const QString& p, const QJsonValue& v) {
        fs.occupyDestinationDuringCopy(p, bounded(v.toInteger(), 0, kMaxSize));
    });
    for (const QJsonValue& v : fail.value(u"midway").toArray())
        fs.failCopyMidway(v.toString());
    for (const QJsonValue& v : fail.value(u"corrupt").toArray())
        fs.corruptVerification(v.toString());
}

QJsonObject tallyJson(const FolderTally& t)
{
    QJsonObject o{{QStringLiteral("bytes"), double(t.bytes)},
                  {QStringLiteral("files"), double(t.files)},
                  {QStringLiteral("folders"), double(t.folders)}};
    if (!t.complete)
        o.insert(QStringLiteral("incomplete"), true);
    return o;
}

// Compress with the recording archiver, which adds the archive to the in-memory file system and may fail.
QJsonObject archiveCall(FakeFileSystem& fs, const QJsonObject& c)
{
    // The scenario's file system outlives the call: the operation only borrows it.
    const std::shared_ptr<FakeFileSystem> borrowed(&fs, [](FakeFileSystem*) {});
    auto archiver = std::make_shared<FakeArchiver>();
    archiver->setFileSystem(borrowed);
    if (c.value(u"fail").isString())
        archiver->setFailure(caseOf<OperationError>(c.value(u"fail")));
    QStringList sources;
    for (const QJsonValue& v : c.value(u"sources").toArray())
        sources << v.toString();
    ArchiveOperation op(sources, c.value(u"destination").toString(), borrowed, archiver);
    QJsonArray progress;
    const OperationReport report = op.run(
        [&progress](const OperationProgress& p) {
            progress.append(QJsonObject{{QStringLiteral("completed"), double(p.completedItems)},
                                        {QStringLiteral("total"), double(p.totalItems)},
                                        {QStringLiteral("name"), p.currentName}});
        },
        {});
    QJsonArray outcomes;
    for (const ItemOutcome& o : report.outcomes)
        outcomes.append(
            QJsonObject{{QStringLiteral("source"), o.source},
                        {QStringLiteral("destination"), explorerFsOptionalText(o.destination)},
                        {QStringLiteral("error"), o.error ? QJsonValue(qv::rawString(*o.error)) : QJsonValue()}});
    return QJsonObject{{QStringLiteral("result"),
                        QJsonObject{{QStringLiteral("outcomes"), outcomes}, {QStringLiteral("progress"), progress}}}};
}

// The tally under a clock that never moves: one report after the root's listing and the final one.
QJsonObject tallyCall(FakeFileSystem& fs, const QString& path)
{
    QJsonArray reports;
    const auto result = FolderSize::tally(
        path, fs, FolderSize::defaultProgressInterval, [] { return std::chrono::steady_clock::time_point{}; },
        [&reports](const FolderTally& t) { reports.append(tallyJson(t)); }, {});
    return QJsonObject{
        {QStringLiteral("result"),
         QJsonObject{{QStringLiteral("reports"), reports},
                     {QStringLiteral("tally"), result ? QJsonValue(tallyJson(*result)) : QJsonValue()}}}};
}

}  // namespace

// The copy, move, delete and marks calls of a scenario (ExplorerOperationCommands.cpp); bad arguments leave
// `problem` set.
std::optional<QJsonObject> operationScenarioCall(qv::explorer::FakeFileSystem& fs, const QString& name,
                                                 const QJsonObject& c, QString& problem);
// The undo stack's calls of a scenario (ExplorerUndoCommands.cpp), with the same convention.
std::optional<QJsonObject> undoScenarioCall(qv::explorer::FakeFileSystem& fs, const QString& name, const QJsonObject& c,
                                            QString& problem);
// The trash calls of a scenario (ExplorerTrashCommands.cpp).
std::optional<QJsonObject> trashScenarioCall(const qv::explorer::FakeFileSystem& fs, const QString& name,
                                             const QJsonObject& c);

namespace {

QJsonObject call(FakeFileSystem& fs, const QString& name, const QJsonObject& c)
{
    const QString path = c.value(u"path").toString();
    const QString source = c.value(u"source").toString();
    const QString destination = c.value(u"destination").toString();
    const std::stop_token none;
    const auto entryJson = [](const FileEntry& e) { return QJsonValue(e.toJson()); };
    const auto bytesJson = [](const QByteArray& b) { return QJsonValue(base64(b)); };
    const auto value = [](QJsonValue v) { return QJsonObject{{QStringLiteral("result"), v}}; };
    const auto optionalNumber = [](std::optional<qint64> n) { return n ? QJsonValue(double(*n)) : QJsonValue(); };
    if (name == u"contents")
        return answer(fs.contents(path, none), [](const auto& l) { return QJsonValue(entriesJson(l)); });
    if (name == u"entry")
        return answer(fs.entry(path, none), entryJson);
    if (name == u"volumes")
        return value(entriesJson(fs.volumes(none)));
    if (name == u"home")
        return value(entriesJson(fs.homeDirectories(none)));
    if (name == u"freeSpace")
        return value(optionalNumber(fs.freeSpace(path, none)));
    if (name == u"capacity") {
        const auto capacity = fs.volumeCapacity(path, none);
        return value(capacity ? QJsonValue(QJsonObject{{QStringLiteral("total"), double(capacity->total())},
                                                       {QStringLiteral("free"), double(capacity->free())}})
                              : QJsonValue());
    }
    if (name == u"writable")
        return value(fs.isWritable(path, none));
    if (name == u"textPrefix")
        return answer(
            fs.readTextPrefix(path, bounded(c.value(u"maxBytes").toInteger(), 0, TextFileContent::maxBytes), none),
            [](const std::optional<QString>& t) { return explorerFsOptionalText(t); });
    if (name == u"tail")
        return answer(fs.readTail(path, c.value(u"bytes").toInteger(), none), bytesJson);
    if (name == u"range")
        return answer(fs.readRange(path, c.value(u"offset").toInteger(), c.value(u"length").toInteger(), none),
                      bytesJson);
    if (name == u"volumeId")
        return value(explorerFsOptionalText(fs.volumeIdentifier(path, none)));
    if (name == u"identity")
        return value(explorerFsOptionalText(fs.itemIdentity(path, none)));
    if (name == u"copy")
        return answer(fs.copyItem(source, destination, none), kNoJson);
    if (name == u"move")
        return answer(fs.moveItem(source, destination, none), kNoJson);
    if (name == u"remove")
        return answer(fs.removeItem(path, none), kNoJson);
    if (name == u"trash")
        return answer(fs.trashItem(path, none), [](const QString& t) { return QJsonValue(t); });
    if (name == u"mkdir")
        return answer(fs.createDirectory(path, none), kNoJson);
    if (name == u"mkfile")
        return answer(fs.createFile(path, none), kNoJson);
    if (name == u"write")
        return answer(fs.write(unbase64(c.value(u"base64")), path, none), kNoJson);
    if (name == u"attributes")
        return answer(fs.attributes(path, none), [](const FileAttributes& a) {
            return QJsonValue(QJsonObject{
                {QStringLiteral("permissions"), a.posixPermissions ? QJsonValue(*a.posixPermissions) : QJsonValue()},
                {QStringLiteral("owner"), explorerFsOptionalText(a.ownerName)},
                {QStringLiteral("group"), explorerFsOptionalText(a.groupName)}});
        });
    if (name == u"verify")
        return value(fs.verify(source, destination, none));
    if (name == u"uploadState")
        return value(qv::rawString(fs.deviceUploadState(path, none)));
    if (name == u"exists")
        return value(fs.exists(path));
    if (name == u"size")
        return value(optionalNumber(fs.size(path)));
    if (name == u"trashed")
        return value(QJsonArray::fromStringList(fs.trashed()));
    if (name == u"removed")
        return value(QJsonArray::fromStringList(fs.permanentlyRemoved()));
    if (name == u"archive")
        return archiveCall(fs, c);
    if (name == u"tally")
        return tallyCall(fs, path);
    if (auto trash = trashScenarioCall(fs, name, c))
        return *trash;
    QString problem;
    if (auto operation = operationScenarioCall(fs, name, c, problem))
        return *operation;
    if (auto undone = undoScenarioCall(fs, name, c, problem))
        return *undone;
    if (!problem.isEmpty())
        throw ScenarioError{problem};
    throw ScenarioError{QStringLiteral("unknown call: ") + name};
}

int scenario(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto json = readJsonFile(QStringLiteral("explorer scenario"), args[0]);
    if (!json)
        return 2;
    if (!json->isObject()) {
        err(QStringLiteral("qvctl explorer scenario: the file is not a JSON object"));
        return 2;
    }
    const QJsonObject s = json->toObject();
    FakeFileSystem fs;
    try {
        setUp(fs, s);
        for (const QJsonValue& v : s.value(u"calls").toArray()) {
            const QJsonObject c = v.toObject();
            const QString name = c.value(u"call").toString();
            QJsonObject line = call(fs, name, c);
            line.insert(QStringLiteral("call"), name);
            printJson(line);
        }
    } catch (const ScenarioError& e) {
        err(QStringLiteral("qvctl explorer scenario: ") + e.message);
        return 2;
    }
    return 0;
}

const Verb kExplorerFsVerbs[] = {
    {"text",
     "prefix FILE MAXBYTES   the text of the file's first bytes as a JSON string, or null\ncontent FILE   "
     "the whole file as copied text, a JSON string or null\ncopyable MIME   true or false",
     textRules},
    {"writable",
     "PATH --disk true|false [--phones JSON]   true or false; JSON: the connected phones as the agent "
     "publishes them",
     writable},
    {"scenario", "FILE.json   one JSON line per call over the in-memory file system (format: ExplorerFsCommands.cpp)",
     scenario},
};

}  // namespace

VerbTable explorerFsVerbs()
{
    return kExplorerFsVerbs;
}

}  // namespace qvctl
