#pragma once

// The table between `PdfPages` and the plugin that holds the PDF reader ("libquorvelle-pdf.so"). Both sides include
// this header and nothing else of the project's: the plugin links Qt and poppler only, so every value crossing is
// plain (a descriptor, numbers, a QImage of the one Qt both sides map). Exceptions never cross.

class QImage;

namespace qv::explorer {

/// The plugin's file name, looked up by `LazyLibrary::plugin`.
inline constexpr char pdfPluginFileName[] = "libquorvelle-pdf.so";
/// The name of the plugin's one exported function, `qv_pdf_plugin_functions` below.
inline constexpr char pdfPluginEntryPoint[] = "qv_pdf_plugin_functions";
/// Raised whenever the table or the meaning of a value changes: a plugin of another build is refused.
inline constexpr int pdfPluginVersion = 1;

/// How a call of the plugin ended.
enum class PdfPluginStatus : int {
    ok,
    /// The descriptor could not be read.
    unreadable,
    /// Locked by a password.
    encrypted,
    /// Not a PDF, damaged, truncated, without a page, or a page that rendered to nothing.
    damaged,
    /// The caller's `shouldStop` answered true.
    stopped,
};

/// Rendering of page one. `shouldStop(context)` is asked before rendering, while poppler renders and after.
struct PdfPageRequest {
    /// The box to fit, each side already within `maximumSide`.
    int width = 0;
    int height = 0;
    /// The largest side of the result whatever the page's proportions.
    int maximumSide = 0;
    bool (*shouldStop)(void* context) = nullptr;
    void* context = nullptr;
};

/// The plugin's functions. Each reads the open regular file `fd`, which stays the caller's (never closed, read from
/// its current offset); calls may run at once on several threads.
struct PdfPluginFunctions {
    int version;
    /// The number of pages into `*pages`.
    PdfPluginStatus (*pageCount)(int fd, int* pages);
    /// Page one into `*image`, and the number of pages into `*pages`.
    PdfPluginStatus (*firstPage)(int fd, const PdfPageRequest* request, QImage* image, int* pages);
};

}  // namespace qv::explorer

/// The plugin's one exported symbol, resolved by name by the host (which never links it).
extern "C" __attribute__((visibility("default"))) const qv::explorer::PdfPluginFunctions* qv_pdf_plugin_functions();
