#pragma once

#include <chrono>
#include <stop_token>

#include <QImage>
#include <QSize>
#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::explorer {

/// Why a PDF gave no page.
enum class PdfError {
    /// Missing, unreadable, or not a regular file.
    unreadable,
    /// Locked by a password.
    encrypted,
    /// Not a PDF, damaged, truncated, or without a page.
    damaged,
    /// The page took longer than the deadline, or the caller stopped.
    timedOut,
    /// The PDF reader itself is missing from this installation (or of another build): no file is read.
    unavailable,
};

/// The first page of a PDF, fitted into the box asked for, and the document's page count.
struct PdfFirstPage {
    QImage image;
    int pageCount = 0;
};

/// The suite's one PDF reader (poppler, in the plugin "libquorvelle-pdf.so", opened at the first call). Every call blocks: for the I/O pool, never the window's thread.
/// Files are opened by their name's bytes, as regular files only, so a FIFO or a device never blocks a reader.
/// Documents are independent: calls may run at once on several threads.
class PdfPages final {
public:
    PdfPages() = delete;

    /// The largest side of a rendered page in pixels, whatever box is asked for.
    static constexpr int maximumSide = 4096;

    /// Renders page one to fit `box` (bounded by `maximumSide`); rendering that passes `deadline` on `now` or
    /// sees `stop` is abandoned.
    static Expected<PdfFirstPage, PdfError> firstPage(const QString& path, QSize box,
                                                      std::chrono::milliseconds deadline, std::stop_token stop = {},
                                                      SteadyNow now = {});
    /// The number of pages, without rendering any.
    static Expected<int, PdfError> pageCount(const QString& path);
};

}  // namespace qv::explorer
