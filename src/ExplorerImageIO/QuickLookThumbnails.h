#pragma once

#include <chrono>

#include <QString>

#include "ExplorerImageIO/ThumbnailGenerating.h"

namespace qv::explorer {

/// The production generator: content thumbnails, never icons, at twice the asked size in pixels. Linux has no
/// system thumbnailer to ask, so this stand-in makes what it can itself: every format the suite's image layer
/// reads (HEIF through its embedded thumbnail when it has one), decoded at a size near the box with the declared
/// size checked first; for other types (documents, videos) a valid shared thumbnail that another program left in
/// the freedesktop thumbnail cache (matched by URI and modification time), and for a PDF without one its first page
/// (`PdfPages`, given up after `pdfPageDeadline`); otherwise none. A document's thumbnail
/// that is nearly blank is none; images, videos and sounds (by MIME type) are exempt. A path inside a phone's
/// folder is never read: it would fetch the whole file through the phone's mount. Its thumbnail is asked of the
/// phone's service on the session bus, named by the mount root's attribute, and waited for up to `phoneDeadline`.
/// Stateless and safe to call concurrently; every failure is none.
class QuickLookThumbnails final : public ThumbnailGenerating {
public:
    static constexpr double scale = 2.0;
    static constexpr std::chrono::milliseconds pdfPageDeadline{5000};
    static constexpr std::chrono::milliseconds phoneDeadline{10000};

    /// `sharedCache` is the folder holding "x-large" and "large" (`defaultSharedCache()` in production).
    explicit QuickLookThumbnails(QString sharedCache = defaultSharedCache());

    /// "thumbnails" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
    static QString defaultSharedCache();

    QImage thumbnail(const QString& path, double size, std::stop_token stop) override;

private:
    QImage sharedThumbnail(const QString& path, int pixels) const;

    QString m_sharedCache;
};

}  // namespace qv::explorer
