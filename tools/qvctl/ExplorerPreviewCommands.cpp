// qvctl explorer preview-info: the preview pane's information section for one selected item.
//
//   qvctl explorer preview-info PATH [--language L]
//        the name line as the pane shows it, then one "label: value" line per row: kind, location, the
//        modification date when known, then the metadata rows the pane reads when details show
// Paths are taken as the bytes given on the command line. Bad arguments: a message and exit 2; an item that
// cannot be described: its error as JSON and exit 1.

#include <QJsonObject>

#include "BadInput.h"
#include "Commands.h"
#include "ExplorerApp/ExplorerIcons.h"
#include "ExplorerApp/PreviewInfo.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FileMetadata.h"
#include "ExplorerVerbs.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/L.h"
#include "Verbs.h"

namespace qvctl {

namespace {

using qv::explorer::FileSystemError;
using qv::explorerapp::PreviewInfo;

int explorerPreviewInfo(const QStringList& given)
{
    QStringList args = explorerItemArguments(given);
    if (const auto language = takeOptionValue(args, "--language"))
        qv::L::setPreferredLanguage(*language);
    else if (args.contains(QStringLiteral("--language")))
        return wrongLine();
    if (args.size() != 1 || args[0].startsWith(u"--"))
        return wrongLine();
    const qv::explorer::DiskFileSystem fs;
    auto job = qv::runIo([&](std::stop_token stop) { return fs.entry(args[0], stop); });
    auto future = job.future();
    future.waitForFinished();
    const auto entry = future.result();
    if (!entry) {
        const auto* e = std::get_if<FileSystemError>(&entry.error());
        printJson(QJsonObject{{QStringLiteral("error"), e ? qv::rawString(*e) : QStringLiteral("cancelled")}});
        return 1;
    }
    const QLocale locale = PreviewInfo::interfaceLocale();
    QList<qv::explorerapp::PreviewRow> rows =
        PreviewInfo::fixedRows(*entry, qv::explorerapp::KindDescription::text(*entry, locale), locale);
    if (PreviewInfo::readsMetadata(*entry)) {
        const auto kind = qv::explorer::contentClassOf(entry->contentType);
        const auto metadata = onIoPool([&] { return PreviewInfo::readMetadata(entry->id, kind, {}); });
        rows += PreviewInfo::metadataRows(qv::explorer::FileMetadata::lines(
            metadata, kind, locale, [](const QString& key) { return qv::L::string(key); }));
    }
    out(PreviewInfo::nameText(*entry));
    // A row is one line, as the pane draws it: a line break in a value (a folder's name) shows as a space.
    for (const auto& row : rows)
        out(qv::L::string(row.labelKey) + QStringLiteral(": ") + QString(row.value).replace(u'\n', u' '));
    return 0;
}

const Verb kExplorerPreviewVerbs[] = {
    {"preview-info",
     "PATH [--language L]   the preview pane's information section: the name line, then one \"label: value\" line "
     "per row",
     explorerPreviewInfo},
};

}  // namespace

VerbTable explorerPreviewVerbs()
{
    return kExplorerPreviewVerbs;
}

}  // namespace qvctl
