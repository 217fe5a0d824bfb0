// qvctl explorer fs: the disk gateway's answers as JSON, one call a run, on the I/O pool as the explorer calls it.
//
//   qvctl explorer fs list FOLDER                the children, an array of entries
//   qvctl explorer fs entry PATH                 one entry
//   qvctl explorer fs volumes [--mountinfo FILE] the volumes, an array of entries
//   qvctl explorer fs home                       home and the standard folders, an array of entries
//   qvctl explorer fs space PATH                 free bytes or null
//   qvctl explorer fs capacity PATH              {"free","total"} or null
//   qvctl explorer fs writable PATH              true or false
//   qvctl explorer fs prefix PATH MAXBYTES       the text of the first bytes, or null
//   qvctl explorer fs tail PATH BYTES            the last bytes, base64
//   qvctl explorer fs range PATH OFFSET LENGTH   a slice, base64
//   qvctl explorer fs volume-id PATH             a text or null
//   qvctl explorer fs identity PATH              a text or null
//   qvctl explorer fs upload-state PATH          notApplicable, pending, done or failed
//   qvctl explorer fs copy|move SOURCE DEST      {"result": null}
//   qvctl explorer fs remove|mkdir|mkfile PATH   {"result": null}
//   qvctl explorer fs write PATH                 the bytes from standard input; {"result": null}
//   qvctl explorer fs trash PATH                 {"result": where the item now lies}
//   qvctl explorer fs attributes PATH            {"permissions", "owner", "group"}
//   qvctl explorer fs verify SOURCE DEST         true or false
//
// Entries are FileEntry JSON. A failure prints {"error": CASE} (a FileSystemError case for reading, an
// OperationError case for changes, or "cancelled") and exits 1; bad arguments exit 2.

#include <cstdio>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

// The gateway never runs on the main thread, so neither does this.

QJsonArray entries(const QList<FileEntry>& list)
{
    QJsonArray out;
    for (const FileEntry& e : list)
        out.append(e.toJson());
    return out;
}

template <class T, class F>
int answer(const qv::Expected<T, ReadFailure>& result, F&& toJson)
{
    if (!result) {
        const auto* e = std::get_if<FileSystemError>(&result.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return 1;
    }
    printJson(toJson(*result));
    return 0;
}

int printed(const QJsonValue& value)
{
    printJson(value);
    return 0;
}

std::optional<qint64> number(const QString& text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::clamp(n, low, high);
}

}  // namespace

int explorerDisk(const QStringList& args)
{
    const QString verb = args.value(0);
    DiskFileSystem::Environment environment = DiskFileSystem::Environment::system();
    if (verb == u"volumes") {
        if (args.size() == 3 && args[1] == u"--mountinfo")
            environment.mountInfo = args[2];
        else if (args.size() != 1)
            return wrongLine();
        const DiskFileSystem fs(environment);
        return printed(entries(onIoPool([&] { return fs.volumes({}); })));
    }
    const DiskFileSystem fs(environment);
    if (verb == u"home" && args.size() == 1)
        return printed(entries(onIoPool([&] { return fs.homeDirectories({}); })));
    if (args.size() < 2)
        return wrongLine();
    const QString path = args[1];
    // A relative path would be read against qvctl's own working folder, which the gateway never has.
    const bool twoPaths = args.size() == 3 && (verb == u"copy" || verb == u"move" || verb == u"verify");
    if (!path.startsWith(u'/') || (twoPaths && !args[2].startsWith(u'/'))) {
        err(QStringLiteral("qvctl explorer fs: paths must be absolute"));
        return 2;
    }
    const auto base64 = [](const QByteArray& b) { return QJsonValue(QString::fromLatin1(b.toBase64())); };
    if (args.size() == 2) {
        if (verb == u"list")
            return answer(onIoPool([&] { return fs.contents(path, {}); }),
                          [](const QList<FileEntry>& l) { return QJsonValue(entries(l)); });
        if (verb == u"entry")
            return answer(onIoPool([&] { return fs.entry(path, {}); }),
                          [](const FileEntry& e) { return QJsonValue(e.toJson()); });
        if (verb == u"space") {
            const auto free = onIoPool([&] { return fs.freeSpace(path, {}); });
            return printed(free ? QJsonValue(double(*free)) : QJsonValue());
        }
        if (verb == u"capacity") {
            const auto capacity = onIoPool([&] { return fs.volumeCapacity(path, {}); });
            return printed(capacity ? QJsonValue(QJsonObject{{QStringLiteral("total"), double(capacity->total())},
                                                             {QStringLiteral("free"), double(capacity->free())}})
                                    : QJsonValue());
        }
        if (verb == u"writable")
            return printed(onIoPool([&] { return fs.isWritable(path, {}); }));
        if (verb == u"volume-id")
            return printed(nullable(onIoPool([&] { return fs.volumeIdentifier(path, {}); })));
        if (verb == u"identity")
            return printed(nullable(onIoPool([&] { return fs.itemIdentity(path, {}); })));
        if (verb == u"upload-state")
            return printed(qv::rawString(onIoPool([&] { return fs.deviceUploadState(path, {}); })));
    }
    // Changes: the answer, or the OperationError case with exit 1.
    const auto changed = [](const auto& result, auto&& toJson) {
        if (!result) {
            const auto* e = std::get_if<OperationError>(&result.error());
            printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
            return 1;
        }
        printJson(toJson(result));
        return 0;
    };
    const auto none = [](const auto&) { return QJsonValue(QJsonObject{{QStringLiteral("result"), QJsonValue()}}); };
    if (args.size() == 3 && (verb == u"copy" || verb == u"move" || verb == u"verify")) {
        const QString destination = args[2];
        if (verb == u"copy")
            return changed(onIoPool([&] { return fs.copyItem(path, destination, {}); }), none);
        if (verb == u"move")
            return changed(onIoPool([&] { return fs.moveItem(path, destination, {}); }), none);
        return printed(onIoPool([&] { return fs.verify(path, destination, {}); }));
    }
    if (args.size() == 2) {
        if (verb == u"remove") {
            const auto removed = onIoPool([&] { return fs.removeItem(path, {}); });
            if (!removed) {
                printJson(QJsonObject{{QStringLiteral("error"), qv::rawString(removed.error())}});
                return 1;
            }
            return printed(QJsonObject{{QStringLiteral("result"), QJsonValue()}});
        }
        if (verb == u"trash")
            return changed(onIoPool([&] { return fs.trashItem(path, {}); }), [](const auto& r) {
                return QJsonValue(QJsonObject{{QStringLiteral("result"), *r}});
            });
        if (verb == u"mkdir")
            return changed(onIoPool([&] { return fs.createDirectory(path, {}); }), none);
        if (verb == u"mkfile")
            return changed(onIoPool([&] { return fs.createFile(path, {}); }), none);
        if (verb == u"write") {
            QFile in;
            if (!in.open(stdin, QIODevice::ReadOnly))
                return wrongLine();
            const QByteArray bytes = in.read(TextFileContent::maxBytes * 50);
            return changed(onIoPool([&] { return fs.write(bytes, path, {}); }), none);
        }
        if (verb == u"attributes")
            return changed(onIoPool([&] { return fs.attributes(path, {}); }), [](const auto& r) {
                const FileAttributes& a = *r;
                return QJsonValue(QJsonObject{{QStringLiteral("permissions"),
                                               a.posixPermissions ? QJsonValue(*a.posixPermissions) : QJsonValue()},
                                              {QStringLiteral("owner"), nullable(a.ownerName)},
                                              {QStringLiteral("group"), nullable(a.groupName)}});
            });
    }
    if (verb == u"prefix" && args.size() == 3) {
        const auto maxBytes = number(args[2], 0, TextFileContent::maxBytes);
        if (!maxBytes)
            return wrongLine();
        return answer(onIoPool([&] { return fs.readTextPrefix(path, *maxBytes, {}); }),
                      [](const std::optional<QString>& t) { return nullable(t); });
    }
    if (verb == u"tail" && args.size() == 3) {
        const auto bytes = number(args[2], 0, TextFileContent::maxBytes);
        if (!bytes)
            return wrongLine();
        return answer(onIoPool([&] { return fs.readTail(path, *bytes, {}); }), base64);
    }
    if (verb == u"range" && args.size() == 4) {
        const auto offset = number(args[2], -1, std::numeric_limits<qint64>::max());
        const auto length = number(args[3], 0, TextFileContent::maxBytes);
        if (!offset || !length)
            return wrongLine();
        return answer(onIoPool([&] { return fs.readRange(path, *offset, *length, {}); }), base64);
    }
    return wrongLine();
}

namespace {

const Verb kExplorerDiskVerbs[] = {
    {"fs",
     "list FOLDER   the children, an array of entries\nentry PATH   one entry\n"
     "volumes [--mountinfo FILE]   the volumes, an array of entries\n"
     "home   home and the standard folders, an array of entries\nspace PATH   free bytes or null\n"
     "capacity PATH   {\"free\",\"total\"} or null\nwritable PATH   true or false\n"
     "prefix PATH MAXBYTES   the text of the first bytes, or null\ntail PATH BYTES   the last bytes, base64\n"
     "range PATH OFFSET LENGTH   a slice, base64\nvolume-id|identity PATH   a text or null\n"
     "upload-state PATH   notApplicable, pending, done or failed\ncopy|move SOURCE DEST   {\"result\": null}\n"
     "remove|mkdir|mkfile PATH   {\"result\": null}\nwrite PATH   the bytes from standard input; {\"result\": null}\n"
     "trash PATH   {\"result\": where the item now lies}\nattributes PATH   {\"permissions\", \"owner\", \"group\"}\n"
     "verify SOURCE DEST   true or false (paths absolute; a failure: {\"error\": CASE} and exit 1)",
     explorerDisk},
};

}  // namespace

VerbTable explorerDiskVerbs()
{
    return kExplorerDiskVerbs;
}

}  // namespace qvctl
