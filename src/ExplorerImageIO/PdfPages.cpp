#include "ExplorerImageIO/PdfPages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFile>
#include <QVariant>

#include <poppler-qt6.h>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv::explorer {

namespace {

/// Poppler's own error lines go nowhere: a damaged file is an answer here, not a message.
void silencePoppler()
{
    static const bool once = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)once;
}

struct OpenedPdf {
    std::unique_ptr<QFile> file;
    std::unique_ptr<Poppler::Document> document;
};

Expected<OpenedPdf, PdfError> openPdf(const QString& path)
{
    silencePoppler();
    // Non-blocking so that a FIFO answers at once; the regular-file check then refuses it.
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(PdfError::unreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(PdfError::unreadable);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    OpenedPdf opened;
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(PdfError::unreadable);
    }
    if (st.st_size == 0)
        return std::unexpected(PdfError::damaged);
    try {
        opened.document = Poppler::Document::load(opened.file.get());
    } catch (...) {
        return std::unexpected(PdfError::damaged);
    }
    if (!opened.document)
        return std::unexpected(PdfError::damaged);
    if (opened.document->isLocked())
        return std::unexpected(PdfError::encrypted);
    if (opened.document->numPages() < 1)
        return std::unexpected(PdfError::damaged);
    return opened;
}

struct PdfRenderWatch {
    SteadyNow now;
    SteadyClock::time_point deadline;
    std::stop_token stop;

    bool expired() const { return stop.stop_requested() || now() >= deadline; }
};

bool shouldAbortPdfPage(const QVariant& payload)
{
    const auto* watch = reinterpret_cast<const PdfRenderWatch*>(payload.value<quintptr>());
    return watch && watch->expired();
}

}  // namespace

Expected<PdfFirstPage, PdfError> PdfPages::firstPage(const QString& path, QSize box, std::chrono::milliseconds deadline,
                                                     std::stop_token stop, SteadyNow now)
{
    PdfRenderWatch bounded{now ? std::move(now) : systemSteadyNow(), {}, std::move(stop)};
    bounded.deadline = bounded.now() + std::max(deadline, std::chrono::milliseconds(0));
    if (box.width() < 1 || box.height() < 1)
        return std::unexpected(PdfError::damaged);
    auto opened = openPdf(path);
    if (!opened)
        return std::unexpected(opened.error());
    if (bounded.expired())
        return std::unexpected(PdfError::timedOut);
    try {
        const std::unique_ptr<Poppler::Page> page = opened->document->page(0);
        if (!page)
            return std::unexpected(PdfError::damaged);
        const QSizeF points = page->pageSizeF();
        if (!std::isfinite(points.width()) || !std::isfinite(points.height()) || points.width() < 1
            || points.height() < 1)
            return std::unexpected(PdfError::damaged);
        const double width = std::min(box.width(), maximumSide);
        const double height = std::min(box.height(), maximumSide);
        // Both sides fit the box; a page of absurd proportions still ends within the largest side.
        double factor = std::min(width / points.width(), height / points.height());
        factor = std::min(factor, double(maximumSide) / std::max(points.width(), points.height()));
        const double dpi = std::clamp(72.0 * factor, 1.0, 72.0 * double(maximumSide));
        opened->document->setRenderHint(Poppler::Document::Antialiasing);
        opened->document->setRenderHint(Poppler::Document::TextAntialiasing);
        QImage image = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                           &shouldAbortPdfPage, QVariant::fromValue(quintptr(&bounded)));
        if (bounded.expired())
            return std::unexpected(PdfError::timedOut);
        if (image.isNull())
            return std::unexpected(PdfError::damaged);
        return PdfFirstPage{std::move(image), opened->document->numPages()};
    } catch (...) {
        return std::unexpected(PdfError::damaged);
    }
}

Expected<int, PdfError> PdfPages::pageCount(const QString& path)
{
    auto opened = openPdf(path);
    if (!opened)
        return std::unexpected(opened.error());
    return opened->document->numPages();
}

}  // namespace qv::explorer
