// qvctl explorer describe, sanitize, capitalize, details, content-class and shortcut: the texts about an item,
// its Details lines and shortcuts.
//
//   qvctl explorer describe PATH [--locale L] [--hide-extensions]
//        {"name", "kind", "tooltip", "hidden", "locked", "accessed"} of the item on disk (accessed: seconds since
//        2001-01-01 or null); --locale sets the locale and the language of the texts (pt_BR, en_US, ...)
//   qvctl explorer sanitize TEXT LIMIT             the cleaned text
//   qvctl explorer capitalize TEXT LOCALE          the text with its first character upper-cased
//   qvctl explorer details JSON CLASS LOCALE       the Details lines as [{"label","value"}], labels as keys; JSON is
//        an object of attribute names to strings, numbers, string lists or {"date": seconds since 2001-01-01}
//   qvctl explorer content-class MIME              image, audio, video, document or other
//   qvctl explorer shortcut create TARGET FOLDER SUFFIX   the new link's path, or {"error": ...} and exit 1
//   qvctl explorer shortcut resolve PATH           {"folder": PATH} or {"file": PATH}, or "broken" and exit 1
//   qvctl explorer shortcut target-error TEXT FOLDER HOME  empty, volumeRoot or none
// Bad arguments: a message and exit 2.

#include <QJsonArray>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FileMetadata.h"
#include "ExplorerCore/ItemFlags.h"
#include "ExplorerCore/ItemTooltip.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/Shortcut.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using namespace qv::explorer;

// Texts follow the locale's language, as the explorer's own language would.
QLocale useLocale(const QString& name)
{
    const QLocale locale(name);
    // Type descriptions follow the default locale.
    QLocale::setDefault(locale);
    qv::L::setApplicationLanguages({locale.name().replace(u'_', u'-')});
    return locale;
}

int describeItem(QStringList args)
{
    const bool hideExtensions = args.removeAll(QStringLiteral("--hide-extensions")) > 0;
    QLocale locale;
    if (const qsizetype i = args.indexOf(QStringLiteral("--locale")); i >= 0) {
        if (i + 1 >= args.size())
            return wrongLine();
        locale = useLocale(args[i + 1]);
        args.remove(i, 2);
    }
    if (args.size() != 1)
        return wrongLine();
    const DiskFileSystem fs;
    auto job = qv::runIo([&](std::stop_token stop) { return fs.entry(args[0], stop); });
    auto future = job.future();
    future.waitForFinished();
    const auto entry = future.result();
    if (!entry) {
        const auto* e = std::get_if<FileSystemError>(&entry.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return 1;
    }
    const auto flags = ItemFlags::read(args[0]);
    QJsonObject answer{{QStringLiteral("name"), DisplayName::text(*entry, !hideExtensions)},
                       {QStringLiteral("kind"), KindText::text(*entry, locale, KindText::Labels())},
                       {QStringLiteral("tooltip"), ItemTooltip::text(*entry, locale)}};
    if (flags) {
        answer.insert(QStringLiteral("hidden"), flags->isHidden);
        answer.insert(QStringLiteral("locked"), flags->isLocked);
        answer.insert(QStringLiteral("accessed"),
                      flags->accessed ? QJsonValue(qv::toReferenceSeconds(*flags->accessed)) : QJsonValue());
    }
    printJson(answer);
    return 0;
}

std::optional<int> bounded(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(n, -1, 1 << 20));
}

std::optional<Metadata> metadataOf(const QString& text)
{
    const auto parsed = qv::json::parse(text.toUtf8());
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    Metadata metadata;
    const QJsonObject object = parsed->toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString()) {
            metadata.emplace(it.key(), v.toString());
        } else if (v.isDouble()) {
            metadata.emplace(it.key(), v.toDouble());
        } else if (v.isArray()) {
            QStringList list;
            for (const QJsonValue& e : v.toArray())
                list << e.toString();
            metadata.emplace(it.key(), list);
        } else if (v.isObject() && v.toObject().value(u"date").isDouble()) {
            const auto when = qv::fromReferenceSeconds(v.toObject().value(u"date").toDouble());
            if (!when)
                return std::nullopt;
            metadata.emplace(it.key(), *when);
        } else {
            return std::nullopt;
        }
    }
    return metadata;
}

int details(const QStringList& args)
{
    if (args.size() != 3)
        return wrongLine();
    const auto metadata = metadataOf(args[0]);
    const auto kind = qv::enumFromString<ContentClass>(args[1]);
    if (!metadata || !kind)
        return wrongLine();
    const QLocale locale = useLocale(args[2]);
    QJsonArray lines;
    for (const MetadataLine& line :
         FileMetadata::lines(*metadata, *kind, locale, [](const QString& key) { return qv::L::string(key); }))
        lines.append(QJsonObject{{QStringLiteral("label"), line.labelKey}, {QStringLiteral("value"), line.value}});
    printJson(lines);
    return 0;
}

int shortcut(const QStringList& args)
{
    const QString verb = args.value(0);
    if (verb == u"create" && args.size() == 4) {
        const auto made = Shortcut::create(args[1], args[2], args[3]);
        if (!made) {
            printJson(QJsonObject{{QStringLiteral("error"), qv::rawString(mapped(made.error()))}});
            return 1;
        }
        out(*made);
        return 0;
    }
    if (verb == u"resolve" && args.size() == 2) {
        const auto resolved = Shortcut::resolve(args[1]);
        if (!resolved) {
            out(QStringLiteral("broken"));
            return 1;
        }
        if (const auto* folder = std::get_if<Shortcut::Folder>(&*resolved))
            printJson(QJsonObject{{QStringLiteral("folder"), folder->path}});
        else
            printJson(QJsonObject{{QStringLiteral("file"), std::get<Shortcut::File>(*resolved).path}});
        return 0;
    }
    if (verb == u"target-error" && args.size() == 4) {
        const auto error = Shortcut::targetError(args[1], args[2], args[3]);
        out(!error ? QStringLiteral("none")
                   : (*error == Shortcut::TargetError::empty ? QStringLiteral("empty") : QStringLiteral("volumeRoot")));
        return 0;
    }
    return wrongLine();
}

int explorerSanitize(const QStringList& args)
{
    const auto limit = args.size() == 2 ? bounded(args[1]) : std::nullopt;
    if (!limit)
        return wrongLine();
    out(DisplayName::sanitized(args[0], *limit));
    return 0;
}

int explorerCapitalize(const QStringList& args)
{
    if (args.size() != 2)
        return wrongLine();
    out(KindText::capitalizingFirstLetter(args[0], QLocale(args[1])));
    return 0;
}

int explorerContentClass(const QStringList& args)
{
    if (args.size() != 1)
        return wrongLine();
    out(qv::rawString(contentClassOf(args[0])));
    return 0;
}

const Verb kExplorerDescribeVerbs[] = {
    {"describe",
     "PATH [--locale L] [--hide-extensions]   {\"name\", \"kind\", \"tooltip\", \"hidden\", \"locked\", \"accessed\"} "
     "of the item on disk",
     [](const QStringList& args) { return describeItem(args); }},
    {"sanitize", "TEXT LIMIT   the cleaned text", explorerSanitize},
    {"capitalize", "TEXT LOCALE   the text with its first character upper-cased", explorerCapitalize},
    {"details", "JSON CLASS LOCALE   the Details lines as [{\"label\",\"value\"}]", details},
    {"content-class", "MIME   image, audio, video, document or other", explorerContentClass},
    {"shortcut",
     "create TARGET FOLDER SUFFIX   the new link's path, or {\"error\"} and exit 1\n"
     "resolve PATH   {\"folder\": PATH} or {\"file\": PATH}, or \"broken\" and exit 1\n"
     "target-error TEXT FOLDER HOME   empty, volumeRoot or none",
     shortcut},
};

}  // namespace

VerbTable explorerDescribeVerbs()
{
    return kExplorerDescribeVerbs;
}

}  // namespace qvctl
