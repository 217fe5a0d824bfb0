#include "ExplorerCore/ScanEngine.h"

#include <algorithm>
#include <deque>

#include "ExplorerCore/DirectoryListing.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerCore/ZipIndex.h"
#include "QuorvelleCore/Foundation/TextFolding.h"

namespace qv::explorer {

namespace {

const QStringList kPseudoRoots{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev")};

bool withinAny(const QString& path, const QStringList& roots)
{
    return std::any_of(roots.cbegin(), roots.cend(), [&](const QString& r) { return FilePath::isWithin(path, r); });
}

/// The suite's folding, with a shortcut for ASCII names, where it is plain lower-casing.
QString foldedName(const QString& name)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.utf16());
    if (std::all_of(units, units + name.size(), [](char16_t u) { return u < 0x80; }))
        return name.toLower();
    return TextFolding::folded(name);
}

QString scanEngineLastComponent(const QString& path)
{
    const QString trimmed = path.endsWith(u'/') ? path.chopped(1) : path;
    return trimmed.section(u'/', -1);
}

}  // namespace

ScanEngine::ScanEngine(std::shared_ptr<const FileSystemService> fs) : m_fs(std::move(fs)) {}

QString ScanEngine::needle(const QString& text)
{
    return TextFolding::folded(text.trimmed());
}

bool ScanEngine::isZipArchive(const FileEntry& entry)
{
    if (entry.isDirectory)
        return false;
    return entry.name.endsWith(QLatin1StringView(".zip"), Qt::CaseInsensitive)
           || entry.contentType == QStringLiteral("application/zip");
}

Expected<void, SearchFailure> ScanEngine::run(const SearchQuery& query, const HitHandler& onHit,
                                              const ProgressHandler& onProgress, std::stop_token stop) const
{
    const QString wanted = needle(query.text);
    const QString contentText = query.text.trimmed();
    if (wanted.isEmpty())
        return {};
    const SearchOptions& options = query.options;
    const QString start = FilePath::standardized(query.scope.startPath());
    const bool startsInPhone = PhoneLocation::isInsidePhone(start);
    const bool startsInPseudo = withinAny(start, kPseudoRoots);
    const bool startsInSystem = DirectoryListing::isSystemPath(start);
    const std::optional<QString> startVolume =
        query.scope.isWholeMac() ? m_fs->volumeIdentifier(start, stop) : std::nullopt;

    SearchProgress progress;
    bool unreported = false;
    std::deque<QString> folders{start};
    const auto stopped = [] { return Expected<void, SearchFailure>(Unexpected(SearchFailure(Cancelled{}))); };
    const auto hit = [&](SearchHit h) {
        ++progress.found;
        return onHit(h);
    };

    while (!folders.empty()) {
        if (stop.stop_requested())
            return stopped();
        const QString folder = folders.front();
        folders.pop_front();
        // Names and kinds only: the full record is read for a hit, or for a file whose content or members count.
        auto listed = m_fs->briefContents(folder, stop);
        if (!listed) {
            if (std::holds_alternative<Cancelled>(listed.error()))
                return stopped();
            ++progress.unreadFolders;
            unreported = true;
            continue;
        }
        QList<FileEntry> entries = std::move(*listed);
        // The listing's own order depends on the disk; the walk's order does not.
        std::sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) { return a.id < b.id; });
        int sinceCheck = 0;
        for (const FileEntry& brief : std::as_const(entries)) {
            if (++sinceCheck == stopCheckInterval) {
                sinceCheck = 0;
                if (stop.stop_requested())
                    return stopped();
            }
            ++progress.scanned;
            if (brief.isHidden && !options.includesHidden)
                continue;
            if (!options.includesSystem && !startsInSystem && DirectoryListing::isSystemPath(brief.id))
                continue;

            const bool nameMatches = foldedName(brief.name).contains(wanted);
            const bool looksInside =
                !nameMatches && !brief.isDirectory && (options.matchesContent || options.includesArchives);
            std::optional<FileEntry> full;
            if (nameMatches || looksInside) {
                auto described = m_fs->entry(brief.id, stop);
                if (!described && std::holds_alternative<Cancelled>(described.error()))
                    return stopped();
                // An item gone since the listing gives no hit.
                if (described)
                    full = std::move(*described);
            }
            const FileEntry& entry = full ? *full : brief;
            bool matched = nameMatches && full;
            if (!matched && full && options.matchesContent && !entry.isDirectory && !entry.isSymbolicLink
                && entry.size.value_or(contentFileLimit + 1) <= contentFileLimit
                && TextFileContent::isCopyable(entry.contentType)) {
                const auto text = m_fs->readTextPrefix(entry.id, contentPrefix, stop);
                if (!text && std::holds_alternative<Cancelled>(text.error()))
                    return stopped();
                matched = text && *text && (*text)->contains(contentText, Qt::CaseInsensitive);
            }
            if (matched) {
                if (!hit({entry, std::nullopt}))
                    return {};
            } else if (full && options.includesArchives && !entry.isSymbolicLink && isZipArchive(entry)) {
                for (const ZipEntry& member : ZipIndex::entries(entry.id, *m_fs, stop)) {
                    if (!foldedName(scanEngineLastComponent(member.path)).contains(wanted))
                        continue;
                    if (!hit({entry, DisplayName::sanitized(member.path, DisplayName::innerPathLimit)}))
                        return {};
                }
                if (stop.stop_requested())
                    return stopped();
            }

            if (!entry.isDirectory || entry.isSymbolicLink)
                continue;
            if (!startsInPseudo && withinAny(entry.id, kPseudoRoots))
                continue;
            if (!startsInPhone && PhoneLocation::isInsidePhone(entry.id))
                continue;
            if (startVolume && m_fs->volumeIdentifier(entry.id, stop) != startVolume)
                continue;
            folders.push_back(entry.id);
        }
        progress.currentPath = folder;
        unreported = false;
        if (onProgress)
            onProgress(progress);
    }
    // A folder left unread after the last report is still told.
    if (unreported && onProgress)
        onProgress(progress);
    return {};
}

}  // namespace qv::explorer
