#pragma once

#include "ExplorerImageIO/PdfPages.h"
#include "ExplorerImageIO/PdfPlugin.h"

namespace qv::explorer::detail {

/// The reader's functions from the suite's plugin `fileName`; `unavailable`, with the reason logged, when the plugin
/// is missing, lacks its entry point or is of another version. `PdfPages` keeps the answer for the process.
Expected<const PdfPluginFunctions*, PdfError> loadPdfPlugin(const char* fileName);

}  // namespace qv::explorer::detail
