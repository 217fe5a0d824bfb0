// A PDF plugin of another build: its table is of a later version, whose functions the program must not call.
#include "ExplorerImageIO/PdfPlugin.h"

namespace {

constexpr qv::explorer::PdfPluginFunctions functions{qv::explorer::pdfPluginVersion + 1, nullptr, nullptr};

}  // namespace

const qv::explorer::PdfPluginFunctions* qv_pdf_plugin_functions()
{
    return &functions;
}
