#include "ExplorerApp/PreviewInfo.h"

#include <atomic>

#include <QDateTime>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QRegularExpression>

#include "ExplorerApp/MetadataReader.h"
#include "ExplorerCore/ContentClass.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerImageIO/PdfPages.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

Q_LOGGING_CATEGORY(lcPreviewMetadata, "app.quorvelle.explorer.preview")

}  // namespace

using explorer::FileEntry;

QString PreviewInfo::nameText(const FileEntry& entry)
{
    return explorer::DisplayName::sanitized(FileNameCodec::displayed(entry.name), nameLimit);
}

QString PreviewInfo::nameToolTip(const FileEntry& entry)
{
    return FileNameCodec::displayed(entry.name);
}

QList<PreviewRow> PreviewInfo::fixedRows(const FileEntry& entry, const QString& kindText, const QLocale& locale)
{
    QList<PreviewRow> rows{
        {QStringLiteral("explorer.properties.kind"), kindText},
        {QStringLiteral("explorer.properties.location"), FileNameCodec::displayed(containingFolder(entry.id))},
    };
    if (entry.modified)
        rows.append({QStringLiteral("explorer.properties.modified"), dateText(*entry.modified, locale)});
    return rows;
}

QList<PreviewRow> PreviewInfo::metadataRows(const QList<explorer::MetadataLine>& lines)
{
    QList<PreviewRow> rows;
    rows.reserve(lines.size());
    for (const auto& line : lines)
        rows.append({line.labelKey, line.value});
    return rows;
}

QString PreviewInfo::dateText(WallClock::time_point when, const QLocale& locale)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
    // The locale's long date without its weekday and with the month abbreviated: "Dec 15, 2026", "15 de dez. de 2026".
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("d{4}[^dMy']*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(local.date(), format.trimmed()) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

QString PreviewInfo::containingFolder(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool PreviewInfo::readsMetadata(const FileEntry& entry)
{
    if (entry.isDirectory && !entry.isPackage)
        return false;
    return explorer::contentClassOf(entry.contentType) != explorer::ContentClass::other;
}

explorer::Metadata PreviewInfo::readMetadata(const QString& path, explorer::ContentClass kind, std::stop_token stop)
{
    const MetadataReader::Answer answer = MetadataReader::read(path, kind, MetadataReader::Options{}, stop);
    if (!answer) {
        // The pane's other rows still show; the fault of the installation is told once, not at every selection.
        static std::atomic_bool told = false;
        if (!told.exchange(true))
            qCWarning(lcPreviewMetadata).noquote() << answer.error().message();
    }
    explorer::Metadata metadata = answer.value_or(explorer::Metadata());
    if (kind != explorer::ContentClass::document || stop.stop_requested())
        return metadata;
    // Linux has no metadata index: a PDF's page count comes from the suite's PDF reader.
    static const QMimeDatabase database;
    if (database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).inherits(QStringLiteral("application/pdf"))) {
        if (auto pages = explorer::PdfPages::pageCount(path))
            metadata[QString::fromLatin1(explorer::MetadataKey::numberOfPages)] = double(*pages);
    }
    return metadata;
}

QLocale PreviewInfo::interfaceLocale()
{
    return L::locale();
}

}  // namespace qv::explorerapp
