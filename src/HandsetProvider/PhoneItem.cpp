#include "HandsetProvider/PhoneItem.h"

#include <charconv>

#include <QMimeDatabase>

#include "PhonesXPC/PhonesXPCInterface.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::handsetprovider {

namespace {

// The phones model's bits.
constexpr qint64 kList = 1;
constexpr qint64 kDownload = 2;
constexpr qint64 kUpload = 4;
constexpr qint64 kDelete = 8;
constexpr qint64 kRename = 16;
constexpr qint64 kMove = 32;
constexpr qint64 kCreateFolder = 64;

const QString kFolderType = QStringLiteral("inode/directory");
const QString kDataType = QStringLiteral("application/octet-stream");

QString shortestDouble(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf") && !text.contains(u"nan"))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString Containers::root()
{
    return phonesxpc::PhonesXPCInterface::rootContainerIdentifierText();
}

QString Containers::workingSet()
{
    return QStringLiteral("NSFileProviderWorkingSetContainerItemIdentifier");
}

QString Containers::trash()
{
    return QStringLiteral("NSFileProviderTrashContainerItemIdentifier");
}

PhoneItem::PhoneItem(const phonesxpc::PhoneItemDTO& record)
    : m_identifier(record.id()),
      m_parent(record.parentID()),
      m_filename(record.name().isEmpty() ? QStringLiteral("-") : record.name()),
      m_contentType(contentTypeFor(record.name(), record.isFolder())),
      m_size(record.size()),
      m_modified(record.modified()),
      m_created(record.created() ? record.created() : record.modified()),
      m_capabilities(capabilities(record.capabilitiesRawValue(), record.isFolder(),
                                  record.parentID() == Containers::root())),
      m_version(version(record))
{
}

QString PhoneItem::contentTypeFor(const QString& name, bool isFolder)
{
    if (isFolder)
        return kFolderType;
    const QString last = name.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    // A leading dot marks a hidden name, not an extension.
    if (dot <= 0 || dot + 1 >= last.size())
        return kDataType;
    static const QMimeDatabase database;
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("x.") + last.mid(dot + 1), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().startsWith(u"inode/"))
        return kDataType;
    return type.name();
}

quint32 PhoneItem::capabilities(qint64 raw, bool isFolder, bool isStorage)
{
    using namespace ItemCapabilities;
    const auto has = [raw](qint64 bit) { return (raw & bit) != 0; };
    quint32 result = 0;
    if (isFolder ? has(kList) : has(kDownload))
        result |= reading;
    if (isFolder ? (has(kUpload) || has(kCreateFolder)) : (has(kUpload) && has(kDelete)))
        result |= writing;
    if (!isStorage) {
        if (has(kRename))
            result |= renaming;
        if (has(kMove))
            result |= reparenting;
        if (has(kDelete))
            result |= deleting;
    }
    return result;
}

QString PhoneItem::contentText(const phonesxpc::PhoneItemDTO& record)
{
    const qint64 size = record.size().value_or(-1);
    double seconds = 0.0;
    if (const auto modified = record.modified())
        seconds = std::chrono::duration<double>(modified->time_since_epoch()).count();
    return QString::number(size) + u'|' + shortestDouble(seconds);
}

ItemVersion PhoneItem::version(const phonesxpc::PhoneItemDTO& record)
{
    ItemVersion version;
    version.content = contentText(record).toUtf8();
    qv::Sha256 hash;
    hash.append(version.content);
    hash.append((u'|' + record.parentID() + u'|' + record.name()).toUtf8());
    version.metadata = hash.finish();
    return version;
}

QString PhoneRootItem::contentType() const
{
    return kFolderType;
}

QStringList capabilityNames(quint32 capabilities)
{
    using namespace ItemCapabilities;
    static const std::pair<quint32, const char*> kNames[] = {
        {reading, "reading"}, {writing, "writing"}, {reparenting, "reparenting"},
        {renaming, "renaming"}, {deleting, "deleting"},
    };
    QStringList names;
    for (const auto& [bit, name] : kNames) {
        if (capabilities & bit)
            names << QString::fromLatin1(name);
    }
    return names;
}

}  // namespace qv::handsetprovider
