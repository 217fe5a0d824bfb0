// qvctl explorer icon, folder-icon and metadata: the icon lookup's decisions, the drawn folder icons and the
// metadata reader.
//
//   qvctl explorer icon PATH [--style generic|byType|thumbnail]
//        the rule the lookup took: known:KIND, custom, type:MIME, path, generic-folder or generic-file, with +link
//        after it for a badged symbolic link
//   qvctl explorer folder-icon KIND --size POINTS --scale S --out PNG
//        draws a known folder's icon; prints WIDTHxHEIGHT and the style, compact or full
//   qvctl explorer folder-icon --render CHOICE --sizes P1,P2
//        same when the custom icons' cache answered both sizes with one image, else different
//   qvctl explorer metadata PATH [--limit-ms N] [--probe PROGRAM]
//        the metadata values as a JSON object (dates as seconds since 1970)
// Bad arguments: a message and exit 2; a missing item or an image that cannot be written: exit 1.

#include <QImageWriter>
#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/FolderIcon.h"
#include "ExplorerApp/KnownFolderIcon.h"
#include "ExplorerApp/MetadataReader.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FolderIconCatalog.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::explorer::DiskFileSystem;
using qv::explorer::FileEntry;
using qv::explorer::FileSystemError;

std::optional<FileEntry> iconVerbEntry(const QString& path)
{
    const DiskFileSystem fs;
    auto job = qv::runIo([&](std::stop_token stop) { return fs.entry(path, stop); });
    auto future = job.future();
    future.waitForFinished();
    const auto entry = future.result();
    if (!entry) {
        const auto* e = std::get_if<FileSystemError>(&entry.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return std::nullopt;
    }
    return *entry;
}

int explorerIcon(const QStringList& given)
{
    QStringList args = given;
    const QString style = takeOptionValue(args, "--style").value_or(QStringLiteral("byType"));
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    if (style != u"generic" && style != u"byType" && style != u"thumbnail")
        bad(QStringLiteral("unknown style %1").arg(style));
    const auto entry = iconVerbEntry(args[0]);
    if (!entry)
        return 1;
    // The generic style takes the two shared icons without asking the lookup.
    if (style == u"generic")
        out(entry->isDirectory ? QStringLiteral("generic-folder") : QStringLiteral("generic-file"));
    else
        out(qv::explorerapp::ExplorerIcons::shared().icon(*entry).decision);
    return 0;
}

int explorerFolderIcon(const QStringList& given)
{
    QStringList args = given;
    if (const auto choiceName = takeOptionValue(args, "--render")) {
        const auto sizes = takeOptionValue(args, "--sizes");
        if (!sizes || !args.isEmpty())
            return wrongLine();
        const QStringList parts = sizes->split(u',');
        if (parts.size() != 2)
            bad(QStringLiteral("--sizes takes two sizes"));
        const double first = numberArgument(parts[0], 1, qv::explorerapp::FolderIcon::maximumSize, "size");
        const double second = numberArgument(parts[1], 1, qv::explorerapp::FolderIcon::maximumSize, "size");
        const auto& choices = qv::explorer::FolderIconCatalog::choices();
        const auto choice =
            std::find_if(choices.begin(), choices.end(), [&](const auto& c) { return c.symbol == *choiceName; });
        if (choice == choices.end())
            bad(QStringLiteral("no folder icon %1").arg(*choiceName));
        const QImage a = qv::explorerapp::FolderIcon::render(*choice, first);
        const QImage b = qv::explorerapp::FolderIcon::render(*choice, second);
        out(a.cacheKey() == b.cacheKey() ? QStringLiteral("same") : QStringLiteral("different"));
        return 0;
    }
    const auto size = takeOptionValue(args, "--size");
    const auto scale = takeOptionValue(args, "--scale");
    const auto file = takeOptionValue(args, "--out");
    if (!size || !scale || !file || args.size() != 1)
        return wrongLine();
    const auto kind = qv::enumFromRaw<qv::explorer::KnownFolder>(std::string_view(args[0].toStdString()));
    if (!kind)
        bad(QStringLiteral("no known folder %1").arg(args[0]));
    const double points = numberArgument(*size, 0.01, qv::explorerapp::KnownFolderIcon::maximumPoints, "size");
    const qint64 factor = integerArgument(*scale, 1, qv::explorerapp::KnownFolderIcon::maximumScale, "scale");
    const QImage image = qv::explorerapp::KnownFolderIcon::raster(*kind, points, int(factor));
    QImageWriter writer(*file, "png");
    if (image.isNull() || !writer.write(image)) {
        err(QStringLiteral("qvctl: %1 could not be written").arg(*file));
        return 1;
    }
    const int whole = image.width() / int(factor);
    out(QStringLiteral("%1x%2 %3")
            .arg(image.width())
            .arg(image.height())
            .arg(qv::explorerapp::KnownFolderIcon::isCompact(whole) ? u"compact"_qs : u"full"_qs));
    return 0;
}

int explorerMetadata(const QStringList& given)
{
    QStringList args = given;
    qv::explorerapp::MetadataReader::Options options;
    if (const auto limit = takeOptionValue(args, "--limit-ms"))
        options.limit = std::chrono::milliseconds(integerArgument(*limit, 0, 600'000, "limit"));
    if (const auto probe = takeOptionValue(args, "--probe"))
        options.probe = *probe;
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const auto entry = iconVerbEntry(args[0]);
    if (!entry)
        return 1;
    const auto kind =
        entry->isDirectory ? qv::explorer::ContentClass::other : qv::explorer::contentClassOf(entry->contentType);
    const auto metadata = qv::explorerapp::MetadataReader::read(entry->id, kind, options);
    if (!metadata) {
        err(u"qvctl: "_qs + metadata.error().message());
        return 1;
    }
    out(QString::fromUtf8(qv::explorerapp::MetadataReader::toJson(*metadata)));
    return 0;
}

const Verb kExplorerIconVerbs[] = {
    {"icon",
     "PATH [--style generic|byType|thumbnail]   the lookup's rule: known:KIND, custom, type:MIME, path, "
     "generic-folder or generic-file, +link for a badged link",
     explorerIcon},
    {"folder-icon",
     "KIND --size POINTS --scale S --out PNG   draws a known folder's icon; WIDTHxHEIGHT and compact or full\n"
     "--render CHOICE --sizes P1,P2   same or different: whether the custom icons' cache gave one image",
     explorerFolderIcon},
    {"metadata", "PATH [--limit-ms N] [--probe PROGRAM]   the metadata values as a JSON object", explorerMetadata},
};

}  // namespace

VerbTable explorerIconVerbs()
{
    return kExplorerIconVerbs;
}

}  // namespace qvctl
