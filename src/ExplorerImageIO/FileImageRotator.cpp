#include "ExplorerImageIO/FileImageRotator.h"

#include <memory>

#include "ExplorerImageIO/ImageRotation.h"

namespace qv::explorer {

Expected<void, OperationError> FileImageRotator::rotate(const QString& path, int quarterTurns,
                                                        std::stop_token stop) const
{
    // One file is turned whole or not at all: a stop counts only before it starts.
    if (stop.stop_requested())
        return Unexpected(OperationError::cancelled);
    const auto turned = ImageRotation::rotate(path, quarterTurns);
    if (turned)
        return {};
    if (const auto* file = std::get_if<SuiteError>(&turned.error()))
        return Unexpected(mapped(posixError(file->code, std::make_shared<const SuiteError>(*file))));
    return Unexpected(OperationError::unknown);
}

}  // namespace qv::explorer
