#include "ExplorerImageIO/PdfPages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "ExplorerImageIO/PdfPluginLoading.h"
#include "Platform/LazyLibrary.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/UniqueFd.h"

namespace qv::explorer {

namespace detail {

Expected<const PdfPluginFunctions*, PdfError> loadPdfPlugin(const char* fileName)
{
    const auto* functions = LazyLibrary::pluginFunctions<PdfPluginFunctions>(
        fileName, pdfPluginEntryPoint, pdfPluginVersion,
        [](const PdfPluginFunctions& f) { return f.pageCount && f.firstPage; }, lcExplorer(),
        "The PDF reader cannot be used:");
    if (!functions)
        return std::unexpected(PdfError::unavailable);
    return functions;
}

}  // namespace detail

namespace {

// Opened at the first PDF of the process, and only once: the reason a missing reader gives is logged once.
Expected<const PdfPluginFunctions*, PdfError> reader()
{
    static const Expected<const PdfPluginFunctions*, PdfError> loaded = detail::loadPdfPlugin(pdfPluginFileName);
    return loaded;
}

PdfError errorOf(PdfPluginStatus status)
{
    switch (status) {
    case PdfPluginStatus::unreadable:
        return PdfError::unreadable;
    case PdfPluginStatus::encrypted:
        return PdfError::encrypted;
    case PdfPluginStatus::stopped:
        return PdfError::timedOut;
    case PdfPluginStatus::ok:
    case PdfPluginStatus::damaged:
        break;
    }
    return PdfError::damaged;
}

// The reader and the file for it. The file is opened non-blocking so that a FIFO answers at once and is refused;
// only a non-empty regular file goes to the reader, then read blocking.
struct OpenedPdf {
    const PdfPluginFunctions* functions;
    UniqueFd file;
};

Expected<OpenedPdf, PdfError> openForReader(const QString& path)
{
    const auto functions = reader();
    if (!functions)
        return std::unexpected(functions.error());
    UniqueFd file(::open(FileNameCodec::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::unexpected(PdfError::unreadable);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (st.st_size == 0)
        return std::unexpected(PdfError::damaged);
    return OpenedPdf{*functions, std::move(file)};
}

struct PdfRenderWatch {
    SteadyNow now;
    SteadyClock::time_point deadline;
    std::stop_token stop;

    bool expired() const { return stop.stop_requested() || now() >= deadline; }
};

bool renderExpired(void* context)
{
    const auto* watch = static_cast<const PdfRenderWatch*>(context);
    try {
        return watch->expired();
    } catch (...) {
        // A clock that throws ends the page rather than the reader.
        return true;
    }
}

}  // namespace

Expected<PdfFirstPage, PdfError> PdfPages::firstPage(const QString& path, QSize box, std::chrono::milliseconds deadline,
                                                     std::stop_token stop, SteadyNow now)
{
    PdfRenderWatch bounded{now ? std::move(now) : systemSteadyNow(), {}, std::move(stop)};
    bounded.deadline = bounded.now() + std::max(deadline, std::chrono::milliseconds(0));
    if (box.width() < 1 || box.height() < 1)
        return std::unexpected(PdfError::damaged);
    const auto pdf = openForReader(path);
    if (!pdf)
        return std::unexpected(pdf.error());
    const PdfPageRequest request{std::min(box.width(), maximumSide), std::min(box.height(), maximumSide), maximumSide,
                                 &renderExpired, &bounded};
    PdfFirstPage page;
    const PdfPluginStatus status = pdf->functions->firstPage(pdf->file.get(), &request, &page.image, &page.pageCount);
    if (status != PdfPluginStatus::ok)
        return std::unexpected(errorOf(status));
    return page;
}

Expected<int, PdfError> PdfPages::pageCount(const QString& path)
{
    const auto pdf = openForReader(path);
    if (!pdf)
        return std::unexpected(pdf.error());
    int pages = 0;
    const PdfPluginStatus status = pdf->functions->pageCount(pdf->file.get(), &pages);
    if (status != PdfPluginStatus::ok)
        return std::unexpected(errorOf(status));
    return pages;
}

}  // namespace qv::explorer
