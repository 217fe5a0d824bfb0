#include "ExplorerCore/ItemTooltip.h"

#include <unicode/udat.h>

#include <map>
#include <memory>
#include <mutex>

#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/KindText.h"
#include "ExplorerCore/TrashAccess.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorer {

namespace {

struct CloseFormat {
    void operator()(UDateFormat* f) const { udat_close(f); }
};

// One format per locale, for the life of the process. ICU formats are not safe to share between threads while
// formatting, so each use holds the table's lock.
std::mutex gLock;
std::map<QByteArray, std::unique_ptr<UDateFormat, CloseFormat>> gFormats;

}  // namespace

QString ItemTooltip::dateText(WallClock::time_point when, const QLocale& locale)
{
    const QByteArray id = locale.name().toLatin1();
    std::lock_guard lock(gLock);
    auto& format = gFormats[id];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(udat_open(UDAT_SHORT, UDAT_MEDIUM, id.constData(), nullptr, 0, nullptr, 0, &status));
        if (U_FAILURE(status))
            format.reset();
        if (!format)
            return {};
    }
    const UDate milliseconds =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format.get(), milliseconds, buffer, 256, nullptr, &status);
    if (U_FAILURE(status) || length > 256)
        return {};
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

QString ItemTooltip::text(const FileEntry& entry, const QLocale& locale)
{
    QStringList lines;
    const auto line = [&](const char* key, const QString& value) {
        lines << L::string(QString::fromLatin1(key)).arg(value);
    };
    const bool folder = entry.isDirectory && !entry.isPackage;
    const std::optional<QString> kind = folder ? std::optional(L::string(QStringLiteral("explorer.tooltip.folder")))
                                               : KindText::systemDescription(entry.contentType, false);
    if (kind)
        line("explorer.tooltip.kind", *kind);
    if (entry.isSymbolicLink)
        lines << L::string(QStringLiteral("explorer.tooltip.symbolicLink"));
    if (!folder && entry.size)
        line("explorer.tooltip.size", ByteCountText::text(*entry.size, locale));
    if (entry.modified)
        line("explorer.tooltip.modified", dateText(*entry.modified, locale));
    if (const auto volume = TrashAccess::volumeName(entry.id))
        line("explorer.tooltip.trashVolume", *volume);
    if (!entry.tags.isEmpty())
        line("explorer.tooltip.tags", entry.tags.join(QStringLiteral(", ")));
    return lines.join(u'\n');
}

}  // namespace qv::explorer
