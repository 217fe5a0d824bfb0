// qvctl explorer: the explorer's model without a display. The verbs of this file and their forms: kExplorerCoreVerbs
// below; every verb of `qvctl explorer`: `qvctl explorer --help`.
//
// SPEC is a comma-separated chain from an error to its underlying errors: "cocoa:CODE", "posix:CODE" (a number or
// an errno name such as EACCES), "op:CASE" (an OperationError), "fs:CASE" (a FileSystemError), "cancel" (the
// cancellation of a job), and a last "self" that makes the last error its own underlying error. Bad input: a
// message and exit 2.

#include <cerrno>

#include <QFile>
#include <QJsonObject>

#include "Commands.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/HEIFRotation.h"
#include "ExplorerCore/JPEGOrientation.h"
#include "ExplorerCore/NameValidator.h"
#include "ExplorerCore/OperationError.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerImageIO/BlankImage.h"
#include "ImageFormats/ImageFormatSupport.h"
#include "PaintCore/ImageEncoders.h"
#include "PathFile.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

void outOptional(const std::optional<QString>& value)
{
    out(value.value_or(QStringLiteral("none")));
}

int path(const QStringList& args)
{
    const QString verb = args.value(0);
    if (args.size() == 2 && verb == u"normalize")
        out(FilePath::normalize(args[1]));
    else if (args.size() == 2 && verb == u"standardize")
        out(FilePath::standardized(args[1]));
    else if (args.size() == 2 && verb == u"parent")
        outOptional(FilePath::parent(args[1]));
    else if (args.size() == 3 && verb == u"within")
        out(FilePath::isWithin(args[1], args[2]) ? QStringLiteral("true") : QStringLiteral("false"));
    else if (args.size() == 3 && verb == u"child")
        out(FilePath::child(args[1], args[2]));
    else
        return wrongLine();
    return 0;
}

struct ErrnoName {
    const char* name;
    int value;
};

const ErrnoName kErrnoNames[] = {
    {"EPERM", EPERM},
    {"ENOENT", ENOENT},
    {"EIO", EIO},
    {"EACCES", EACCES},
    {"EEXIST", EEXIST},
    {"EXDEV", EXDEV},
    {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},
    {"EINVAL", EINVAL},
    {"EFBIG", EFBIG},
    {"ENOSPC", ENOSPC},
    {"EROFS", EROFS},
    {"EDQUOT", EDQUOT},
    {"ECANCELED", ECANCELED},
    {"ENOTEMPTY", ENOTEMPTY},
    {"ELOOP", ELOOP},
    {"ENAMETOOLONG", ENAMETOOLONG},
};

std::optional<qint64> errnoCode(const QString& text)
{
    for (const auto& e : kErrnoNames)
        if (text == QLatin1StringView(e.name))
            return e.value;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<qv::SuiteError> link(const QString& token)
{
    if (token == u"cancel")
        return asSuiteError(Cancelled{});
    const qsizetype colon = token.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QString kind = token.left(colon);
    const QString value = token.mid(colon + 1);
    if (kind == u"cocoa") {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        return ok ? std::optional(cocoaError(n)) : std::nullopt;
    }
    if (kind == u"posix") {
        const auto n = errnoCode(value);
        return n ? std::optional(posixError(*n)) : std::nullopt;
    }
    if (kind == u"op") {
        const auto e = qv::enumFromString<OperationError>(value);
        return e ? std::optional(asSuiteError(*e)) : std::nullopt;
    }
    if (kind == u"fs") {
        const auto e = qv::enumFromString<FileSystemError>(value);
        return e ? std::optional(asSuiteError(*e)) : std::nullopt;
    }
    return std::nullopt;
}

int mapError(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    QStringList tokens = args[0].split(u',');
    const bool selfNaming = !tokens.isEmpty() && tokens.last() == u"self";
    if (selfNaming)
        tokens.removeLast();
    if (tokens.isEmpty())
        return wrongLine();
    std::vector<std::shared_ptr<qv::SuiteError>> chain;
    for (const QString& token : tokens) {
        const auto e = link(token);
        if (!e) {
            err(QStringLiteral("qvctl explorer map-error: not an error: ") + token);
            return 2;
        }
        chain.push_back(std::make_shared<qv::SuiteError>(*e));
    }
    for (std::size_t i = chain.size() - 1; i > 0; --i)
        chain[i - 1]->underlying = chain[i];
    if (selfNaming)
        chain.back()->underlying = chain.back();
    out(qv::rawString(mapped(*chain.front())));
    chain.back()->underlying.reset();  // ends the cycle a self-naming error makes
    return 0;
}

int name(const QStringList& args)
{
    const QString verb = args.value(0);
    if (args.size() == 2 && verb == u"validate") {
        const auto error = NameValidator::validate(args[1]);
        out(error ? qv::rawString(*error) : QStringLiteral("none"));
    } else if (args.size() == 2 && verb == u"split") {
        const auto split = NameValidator::splitExtension(args[1]);
        printJson(QJsonObject{{QStringLiteral("stem"), split.stem}, {QStringLiteral("ext"), split.ext}});
    } else if (args.size() == 3 && verb == u"candidate") {
        out(NameValidator::candidate(args[1], args[2]));
    } else if (args.size() >= 2 && verb == u"unique") {
        const QStringList taken = args.mid(2);
        out(NameValidator::uniqueName(args[1], QSet<QString>(taken.begin(), taken.end())));
    } else if (args.size() >= 2 && verb == u"untitled") {
        const auto kind = qv::enumFromString<NewItemKind>(args[1]);
        if (!kind)
            return wrongLine();
        NewImageFormat format = NewImageFormat::png;
        std::optional<QString> language;
        QSet<QString> taken;
        for (qsizetype i = 2; i < args.size(); ++i) {
            if (args[i] == u"--format" && i + 1 < args.size()) {
                const auto f = qv::enumFromString<NewImageFormat>(args[++i]);
                if (!f)
                    return wrongLine();
                format = *f;
            } else if (args[i] == u"--language" && i + 1 < args.size()) {
                language = args[++i];
            } else {
                taken.insert(args[i]);
            }
        }
        out(NameValidator::untitled(*kind, taken, format, language));
    } else {
        return wrongLine();
    }
    return 0;
}

[[nodiscard]] bool writeWhole(const QString& path, const QByteArray& bytes, const QString& verb)
{
    QFile file;
    QString problem;
    if (!openPath(file, path, QIODevice::WriteOnly | QIODevice::Truncate, &problem)) {
        err(QStringLiteral("qvctl explorer %1: ").arg(verb) + problem);
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        err(QStringLiteral("qvctl explorer %1: ").arg(verb) + file.errorString());
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        err(QStringLiteral("qvctl explorer %1: ").arg(verb) + file.errorString());
        return false;
    }
    return true;
}

int blankImage(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    const auto format = qv::enumFromString<NewImageFormat>(args[0]);
    if (!format)
        return wrongLine();
    qv::paint::ImageEncoders::setSystem(qv::image::ImageFormatSupport::probedEncoders());
    const auto bytes = blankImageData(*format);
    if (!bytes) {
        err(QStringLiteral("qvctl explorer blank-image: the encoder failed"));
        return 1;
    }
    if (!writeWhole(args[1], *bytes, QStringLiteral("blank-image")))
        return 1;
    out(QStringLiteral("done"));
    return 0;
}

int orient(const QStringList& args)
{
    if (args.size() != 4 || (args[0] != u"jpeg" && args[0] != u"heif"))
        return wrongLine();
    bool ok = false;
    const uint value = args[2].toUInt(&ok);
    if (!ok || value > 0xFFFF)
        return wrongLine();
    QFile in;
    QString problem;
    if (!openPath(in, args[1], QIODevice::ReadOnly, &problem)) {
        err(QStringLiteral("qvctl explorer orient: ") + problem);
        return 1;
    }
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        err(QStringLiteral("qvctl explorer orient: ") + in.errorString());
        return 1;
    }
    const auto orientation = std::uint16_t(value);
    const auto rewritten =
        args[0] == u"jpeg" ? JPEGOrientation::write(content, orientation) : HEIFRotation::write(content, orientation);
    if (!rewritten) {
        out(QStringLiteral("refused"));
        return 1;
    }
    if (!writeWhole(args[3], *rewritten, QStringLiteral("orient")))
        return 1;
    out(QStringLiteral("done"));
    return 0;
}

int resolve(const QStringList& args)
{
    if (args.size() != 5 || args[1] != u"--relative" || args[3] != u"--home")
        return wrongLine();
    outOptional(PathBar::resolve(args[0], args[2], args[4]));
    return 0;
}

int phoneLocation(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    const auto volume = PhoneLocation::volumeIdentifier(args[0]);
    printJson(QJsonObject{{QStringLiteral("insidePhone"), PhoneLocation::isInsidePhone(args[0])},
                          {QStringLiteral("volumeIdentifier"), volume ? QJsonValue(*volume) : QJsonValue()}});
    return 0;
}

const Verb kExplorerCoreVerbs[] = {
    {"path",
     "normalize|parent|standardize PATH   the path, or \"none\"\nwithin PATH ANCESTOR   true or false\n"
     "child FOLDER NAME   the child's path",
     path},
    {"map-error",
     "SPEC   the OperationError case name; SPEC chains \"cocoa:CODE\", \"posix:CODE|ENAME\", \"op:CASE\", "
     "\"fs:CASE\", \"cancel\", a last \"self\"",
     mapError},
    {"name",
     "validate NAME   the NameError case name, or \"none\"\nsplit NAME   {\"stem\", \"ext\"}\n"
     "candidate NAME SUFFIX   the numbered name\nunique NAME [TAKEN...]   the free name among the taken ones\n"
     "untitled KIND [--format F] [--language L] [TAKEN...]   the free default name of a new item",
     name},
    {"blank-image", "FORMAT OUT   writes the blank new image, then \"done\"", blankImage},
    {"resolve", "TEXT --relative DIR --home DIR   the path typed text names, or \"none\"", resolve},
    {"phone-location", "PATH   {\"insidePhone\", \"volumeIdentifier\"}", phoneLocation},
    {"orient",
     "jpeg|heif IN VALUE OUT   IN with Exif orientation VALUE written to OUT without re-encoding, then \"done\"; "
     "\"refused\" and exit 1 when it cannot be rewritten so",
     orient},
};

}  // namespace

VerbTable explorerCoreVerbs()
{
    return kExplorerCoreVerbs;
}

// Every table of `qvctl explorer`, one per file; a file adds its verbs by adding its table here.
constexpr VerbTable (*kExplorerTables[])() = {
    explorerCoreVerbs,      explorerFsVerbs,           explorerDiskVerbs,       explorerWatchVerbs,
    explorerArchiveVerbs,   explorerTrashVerbs,        explorerDescribeVerbs,   explorerListingVerbs,
    explorerViewVerbs,      explorerSettingsVerbs,     explorerNavigationVerbs, explorerInputVerbs,
    explorerThumbnailVerbs, explorerOperationVerbs,    explorerTreeVerbs,       explorerSearchVerbs,
    explorerTemplateVerbs,  explorerCatalogVerbs,      explorerAppVerbs,        explorerItemVerbs,
    explorerListViewVerbs,  explorerListCommandsVerbs, explorerIconVerbs,       explorerCommandMenuVerbs,
    explorerDrivesVerbs,    explorerPreviewVerbs,      explorerPropertiesVerbs, explorerSearchBarVerbs,
    explorerGridVerbs,
};

Subcommand explorerSubcommand()
{
    Subcommand sub{"explorer", kExplorerSummary, {}};
    for (const auto table : kExplorerTables)
        sub.tables.push_back(table());
    sub.moreHelp = explorerSearchBarHelp;
    return sub;
}

}  // namespace qvctl
