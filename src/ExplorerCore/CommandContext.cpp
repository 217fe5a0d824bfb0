#include "ExplorerCore/CommandContext.h"

namespace qv::explorer {

CommandContext CommandContext::neutral(const QString& folder)
{
    CommandContext context;
    context.folder = folder;
    context.isFolderWritable = true;
    context.settings = ExplorerSettings::defaults();
    return context;
}

}  // namespace qv::explorer
