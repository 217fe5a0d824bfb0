#include "ExplorerApp/TrashInfoOrigin.h"

#include <QList>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/TrashAccess.h"
#include "Platform/FileNameCodec.h"

namespace qv::explorerapp {

using explorer::FilePath;
using explorer::TrashAccess;

namespace {

/// The folder that holds the trash's `files` and `info`, and the volume's top for a volume trash.
struct TrashPlaces {
    QString base;
    std::optional<QString> top;
};

std::optional<TrashPlaces> placesOf(const QString& filesFolder, const std::optional<QString>& userTrash)
{
    const QString files = FilePath::normalize(filesFolder);
    if (!files.endsWith(QStringLiteral("/files")))
        return std::nullopt;
    const std::optional<QString> base = FilePath::parent(files);
    if (!base)
        return std::nullopt;
    if (userTrash && FilePath::isSame(files, FilePath::normalize(*userTrash)))
        return TrashPlaces{*base, std::nullopt};
    // `$top/.Trash-$uid` or `$top/.Trash/$uid`.
    const std::optional<QString> above = FilePath::parent(*base);
    if (!above)
        return std::nullopt;
    if (base->section(u'/', -1).startsWith(QStringLiteral(".Trash-")))
        return TrashPlaces{*base, above};
    if (above->section(u'/', -1) == QStringLiteral(".Trash"))
        if (const std::optional<QString> top = FilePath::parent(*above))
            return TrashPlaces{*base, top};
    return std::nullopt;
}

bool hasDotComponent(const QString& path)
{
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        if (part == u"." || part == u"..")
            return true;
    return false;
}

}  // namespace

std::optional<QString> TrashInfoOrigin::recordPath(const QString& item, const std::optional<QString>& userTrash)
{
    const std::optional<QString> root = TrashAccess::root(item, userTrash);
    const std::optional<QString> parent = FilePath::parent(FilePath::normalize(item));
    if (!root || !parent || !FilePath::isSame(*parent, FilePath::normalize(*root)))
        return std::nullopt;
    const std::optional<TrashPlaces> places = placesOf(*root, userTrash);
    if (!places)
        return std::nullopt;
    return places->base + QStringLiteral("/info/") + FilePath::normalize(item).section(u'/', -1)
           + QStringLiteral(".trashinfo");
}

std::optional<QString> TrashInfoOrigin::parse(const QByteArray& record, const QString& item,
                                              const std::optional<QString>& userTrash)
{
    const std::optional<QString> root = TrashAccess::root(item, userTrash);
    if (!root)
        return std::nullopt;
    const std::optional<TrashPlaces> places = placesOf(*root, userTrash);
    if (!places)
        return std::nullopt;
    bool inGroup = false;
    bool seenGroup = false;
    std::optional<QByteArray> encoded;
    for (QByteArray line : record.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('[')) {
            // Only the first group is the record's.
            if (seenGroup)
                break;
            inGroup = line == "[Trash Info]";
            seenGroup = true;
            continue;
        }
        if (inGroup && line.startsWith("Path=") && !encoded)
            encoded = line.mid(5);
    }
    if (!encoded || encoded->isEmpty())
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromPercentEncoding(*encoded);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    const QString path = FileNameCodec::decode(bytes);
    if (hasDotComponent(path))
        return std::nullopt;
    if (!places->top) {
        if (!path.startsWith(u'/') || path == u"/")
            return std::nullopt;
        return FilePath::normalize(path);
    }
    const QString top = FilePath::normalize(*places->top);
    const QString resolved = path.startsWith(u'/') ? FilePath::normalize(path) : FilePath::child(top, path);
    if (FilePath::isSame(resolved, top) || !FilePath::isWithin(resolved, top))
        return std::nullopt;
    return FilePath::standardized(resolved);
}

std::optional<QString> TrashInfoOrigin::read(const explorer::FileSystemService& fs, const QString& item,
                                             const std::optional<QString>& userTrash, std::stop_token stop)
{
    const std::optional<QString> info = recordPath(item, userTrash);
    if (!info)
        return std::nullopt;
    // One byte past the bound tells a record that is too long.
    const auto bytes = fs.readRange(*info, 0, maxRecordBytes + 1, stop);
    if (!bytes || bytes->size() > maxRecordBytes)
        return std::nullopt;
    return parse(*bytes, item, userTrash);
}

}  // namespace qv::explorerapp
