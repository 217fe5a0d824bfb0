// The PDF reader (poppler) as the suite's plugin "libquorvelle-pdf.so": poppler and the libraries under it are mapped
// only by a process that reads a PDF. It links Qt and poppler only; a project library linked here would be a second
// copy of its state beside the program's, so the program does the rest (opening the file, the clock) and passes
// plain values.

#include "ExplorerImageIO/PdfPlugin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QFile>
#include <QImage>
#include <QVariant>

#include <poppler-qt6.h>

namespace {

using qv::explorer::PdfPageRequest;
using qv::explorer::PdfPluginFunctions;
using qv::explorer::PdfPluginStatus;

// Poppler's own error lines go nowhere: a damaged file is an answer here, not a message.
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

// Poppler reads through the device while it renders: the device lives as long as the document.
PdfPluginStatus openPdf(int fd, OpenedPdf& opened)
{
    silencePoppler();
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return PdfPluginStatus::unreadable;
    opened.document = Poppler::Document::load(opened.file.get());
    if (!opened.document)
        return PdfPluginStatus::damaged;
    if (opened.document->isLocked())
        return PdfPluginStatus::encrypted;
    if (opened.document->numPages() < 1)
        return PdfPluginStatus::damaged;
    return PdfPluginStatus::ok;
}

bool stopRequested(const PdfPageRequest& request)
{
    return request.shouldStop && request.shouldStop(request.context);
}

bool shouldAbortPage(const QVariant& payload)
{
    const auto* request = reinterpret_cast<const PdfPageRequest*>(payload.value<quintptr>());
    return request && stopRequested(*request);
}

PdfPluginStatus pageCount(int fd, int* pages) noexcept
{
    try {
        OpenedPdf opened;
        const PdfPluginStatus status = openPdf(fd, opened);
        if (status != PdfPluginStatus::ok)
            return status;
        *pages = opened.document->numPages();
        return PdfPluginStatus::ok;
    } catch (...) {
        return PdfPluginStatus::damaged;
    }
}

PdfPluginStatus firstPage(int fd, const PdfPageRequest* request, QImage* image, int* pages) noexcept
{
    try {
        if (request->width < 1 || request->height < 1 || request->maximumSide < 1)
            return PdfPluginStatus::damaged;
        OpenedPdf opened;
        const PdfPluginStatus status = openPdf(fd, opened);
        if (status != PdfPluginStatus::ok)
            return status;
        if (stopRequested(*request))
            return PdfPluginStatus::stopped;
        const std::unique_ptr<Poppler::Page> page = opened.document->page(0);
        if (!page)
            return PdfPluginStatus::damaged;
        const QSizeF points = page->pageSizeF();
        if (!std::isfinite(points.width()) || !std::isfinite(points.height()) || points.width() < 1
            || points.height() < 1)
            return PdfPluginStatus::damaged;
        const double largest = request->maximumSide;
        const double width = std::min<double>(request->width, largest);
        const double height = std::min<double>(request->height, largest);
        // Both sides fit the box; a page of absurd proportions still ends within the largest side.
        double factor = std::min(width / points.width(), height / points.height());
        factor = std::min(factor, largest / std::max(points.width(), points.height()));
        const double dpi = std::clamp(72.0 * factor, 1.0, 72.0 * largest);
        opened.document->setRenderHint(Poppler::Document::Antialiasing);
        opened.document->setRenderHint(Poppler::Document::TextAntialiasing);
        QImage rendered = page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
                                              &shouldAbortPage, QVariant::fromValue(quintptr(request)));
        if (stopRequested(*request))
            return PdfPluginStatus::stopped;
        if (rendered.isNull())
            return PdfPluginStatus::damaged;
        *image = std::move(rendered);
        *pages = opened.document->numPages();
        return PdfPluginStatus::ok;
    } catch (...) {
        return PdfPluginStatus::damaged;
    }
}

constexpr PdfPluginFunctions functions{qv::explorer::pdfPluginVersion, &pageCount, &firstPage};

}  // namespace

const PdfPluginFunctions* qv_pdf_plugin_functions()
{
    return &functions;
}
