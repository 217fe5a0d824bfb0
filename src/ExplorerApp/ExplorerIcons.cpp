#include "ExplorerApp/ExplorerIcons.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QApplication>
#include <QIconEngine>
#include <QMimeDatabase>
#include <QPainter>

#include "ExplorerApp/KnownFolderIcon.h"
#include "ExplorerCore/BoundedCache.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/NativePath.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::explorerapp {

using explorer::BoundedCache;
using explorer::FileEntry;

namespace {

constexpr char kLinkBadgeSymbol[] = "arrowshape.turn.up.right.circle.fill";
constexpr char kFolderSymbol[] = "folder.fill";
constexpr char kFileSymbol[] = "doc.fill";
// A desktop entry is a few lines; anything longer is not read past this.
constexpr qsizetype kDesktopEntryLimit = 64 * 1024;

// The target's icon with the link badge over the whole rectangle, drawn at whatever size it is shown.
class LinkBadgeIconEngine final : public QIconEngine {
public:
    LinkBadgeIconEngine(QIcon base, QIcon badge) : m_base(std::move(base)), m_badge(std::move(badge)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_base.paint(painter, rect, Qt::AlignCenter, mode, state);
        m_badge.paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new LinkBadgeIconEngine(m_base, m_badge); }
    QString key() const override { return QStringLiteral("LinkBadgeIcon"); }

private:
    QIcon m_base;
    QIcon m_badge;
};

QString knownDecision(explorer::KnownFolder kind)
{
    const std::string_view name = rawValue(kind);
    return u"known:"_qs + QLatin1StringView(name.data(), qsizetype(name.size()));
}

}  // namespace

struct IconLookup::Caches {
    BoundedCache<QString, IconAnswer> byType{cacheLimit};
    BoundedCache<QString, IconAnswer> byPath{cacheLimit};
    BoundedCache<QString, IconAnswer> folderByPath{cacheLimit};
    BoundedCache<QString, IconAnswer> aliasByPath{cacheLimit};
    // The two generic icons, made once so that every item shows the one image.
    QIcon folder;
    QIcon file;
};

IconLookup::IconLookup(Environment environment)
    : m_environment(std::move(environment)), m_caches(std::make_unique<Caches>())
{
    if (!m_environment.themeIcon)
        m_environment.themeIcon = [](const QString& name) { return QIcon::fromTheme(name); };
}

IconLookup::~IconLookup() = default;

const explorer::KnownFolderMap& IconLookup::knownFolders() const
{
    return m_environment.knownFolders ? *m_environment.knownFolders : explorer::KnownFolderMap::current();
}

QIcon IconLookup::folder() const
{
    return genericIcon(QStyle::SP_DirIcon, kFolderSymbol);
}

QIcon IconLookup::genericFile() const
{
    return genericIcon(QStyle::SP_FileIcon, kFileSymbol);
}

QIcon IconLookup::genericIcon(QStyle::StandardPixmap standard, const char* symbol) const
{
    // The style's coloured folder and page, which the listing has always drawn, so that the tree, the drives page and
    // the properties window show the same; the symbol table's glyph only where no widget style exists (qvctl).
    auto& kept = standard == QStyle::SP_DirIcon ? m_caches->folder : m_caches->file;
    if (kept.isNull()) {
        const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        QIcon icon = application ? QApplication::style()->standardIcon(standard) : QIcon();
        kept = icon.isNull() ? ui::SymbolImages::icon(QString::fromLatin1(symbol)) : icon;
    }
    return kept;
}

IconAnswer IconLookup::icon(const FileEntry& entry)
{
    if (entry.isSymbolicLink || entry.isAlias)
        return linkIcon(entry);
    // Packages do not exist on Linux: every directory is a folder.
    if (entry.isDirectory)
        return folderIcon(entry.id, entry.isOnLocalVolume);
    if (!entry.contentType || entry.contentType->isEmpty())
        return iconForFile(entry.id, entry.isOnLocalVolume);
    return typeIcon(*entry.contentType, entry.id, entry.isOnLocalVolume);
}

IconAnswer IconLookup::typeIcon(const QString& mime, const QString& path, bool onLocalVolume)
{
    if (auto cached = m_caches->byType.value(mime))
        return *cached;
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    IconAnswer answer = type.isValid() ? IconAnswer{themedMimeIcon(type.name(), type.inherits(u"inode/directory"_qs)),
                                                    u"type:"_qs + type.name()}
                                       : pathIcon(path, onLocalVolume);
    m_caches->byType.insert(answer, mime);
    return answer;
}

QIcon IconLookup::themedMimeIcon(const QString& mime, bool isFolder) const
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime);
    if (type.isValid()) {
        for (const QString& name : {type.iconName(), type.genericIconName()}) {
            if (name.isEmpty())
                continue;
            QIcon themed = m_environment.themeIcon(name);
            if (!themed.isNull())
                return themed;
        }
    }
    return isFolder ? folder() : genericFile();
}

IconAnswer IconLookup::pathIcon(const QString& path, bool onLocalVolume)
{
    // By name only: the content is never read here, and nothing off a local volume is asked of the system.
    bool isFolder = false;
    if (onLocalVolume) {
        struct stat st {};
        isFolder = ::stat(explorer::native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (isFolder)
        return {themedMimeIcon(u"inode/directory"_qs, true), u"path"_qs};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(explorer::leafName(path), QMimeDatabase::MatchExtension);
    return {themedMimeIcon(type.name(), false), u"path"_qs};
}

IconAnswer IconLookup::iconForFile(const QString& path, bool onLocalVolume)
{
    if (auto cached = m_caches->byPath.value(path))
        return *cached;
    IconAnswer answer;
    if (const auto kind = knownFolders().kind(path); kind && !(onLocalVolume && customIconName(path)))
        answer = {KnownFolderIcon::image(*kind), knownDecision(*kind)};
    else
        answer = pathIcon(path, onLocalVolume);
    m_caches->byPath.insert(answer, path);
    return answer;
}

IconAnswer IconLookup::folderIcon(const QString& path, bool onLocalVolume)
{
    if (auto cached = m_caches->folderByPath.value(path))
        return *cached;
    IconAnswer answer;
    const explorer::KnownFolderMap& map = knownFolders();
    if (auto drawn = knownFolderIcon(path, map, onLocalVolume)) {
        answer = {*drawn, knownDecision(*map.kind(path))};
    } else if (const auto custom = onLocalVolume ? customIconName(path) : std::nullopt) {
        QIcon image;
        if (custom->startsWith(u'/'))
            image = QIcon(*custom);
        else
            image = m_environment.themeIcon(*custom);
        answer = {image.isNull() ? folder() : image, u"custom"_qs};
    } else {
        answer = {folder(), u"generic-folder"_qs};
    }
    m_caches->folderByPath.insert(answer, path);
    return answer;
}

std::optional<QIcon> IconLookup::knownFolderIcon(const QString& path, const explorer::KnownFolderMap& map,
                                                 bool onLocalVolume) const
{
    const auto kind = map.kind(path);
    if (!kind || (onLocalVolume && customIconName(path)))
        return std::nullopt;
    return KnownFolderIcon::image(*kind);
}

IconAnswer IconLookup::linkIcon(const FileEntry& entry)
{
    // A link off a local volume is never followed: following could wait on a slow or gone server.
    if (!entry.isOnLocalVolume) {
        if (auto cached = m_caches->byPath.value(entry.id))
            return *cached;
        IconAnswer answer = pathIcon(entry.id, false);
        m_caches->byPath.insert(answer, entry.id);
        return answer;
    }
    if (auto cached = m_caches->aliasByPath.value(entry.id))
        return *cached;
    const QByteArray native = explorer::native(entry.id);
    struct stat st {};
    IconAnswer answer;
    char* resolved = ::stat(native.constData(), &st) == 0 ? ::realpath(native.constData(), nullptr) : nullptr;
    const QIcon badge = ui::SymbolImages::icon(QString::fromLatin1(kLinkBadgeSymbol));
    if (!resolved || badge.isNull()) {
        // Dangling, a loop, or no badge to draw: the link's own icon.
        answer = pathIcon(entry.id, true);
    } else {
        const QString target = FileNameCodec::decode(QByteArrayView(resolved));
        const IconAnswer base = S_ISDIR(st.st_mode) ? folderIcon(target, true) : iconForFile(target, true);
        answer = {QIcon(new LinkBadgeIconEngine(base.icon, badge)), base.decision + u"+link"_qs};
    }
    std::free(resolved);
    m_caches->aliasByPath.insert(answer, entry.id);
    return answer;
}

void IconLookup::invalidate(const QString& path)
{
    m_caches->byPath.remove(path);
    m_caches->folderByPath.remove(path);
    m_caches->aliasByPath.remove(path);
}

IconLookup::CacheCounts IconLookup::cacheCounts() const
{
    return {m_caches->byType.count(), m_caches->byPath.count(), m_caches->folderByPath.count(),
            m_caches->aliasByPath.count()};
}

std::optional<QString> IconLookup::customIconName(const QString& folder)
{
    const QByteArray file = explorer::native(folder) + "/.directory";
    // Not following a link, and never blocking on a FIFO put in its place.
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(kDesktopEntryLimit);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n <= 0)
                break;
            filled += n;
        }
        bytes.truncate(filled);
    }
    ::close(fd);
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("Icon=")) {
            const QByteArray value = line.mid(5).trimmed();
            if (!value.isEmpty())
                return QString::fromUtf8(value);
        }
    }
    return std::nullopt;
}

IconLookup& ExplorerIcons::shared()
{
    static IconLookup lookup;
    return lookup;
}

QString KindDescription::text(const FileEntry& entry, const QLocale& locale)
{
    return explorer::KindText::text(entry, locale, explorer::KindText::Labels());
}

}  // namespace qv::explorerapp
