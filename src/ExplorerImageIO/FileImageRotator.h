#pragma once

#include "ExplorerCore/ImageRotator.h"

namespace qv::explorer {

/// The undo stack's way to turn images: `ImageRotation` on the file, its failures in the operations' vocabulary
/// (a file error by its errno; an image that cannot be turned is `unknown`).
class FileImageRotator final : public ImageRotator {
public:
    [[nodiscard]] Expected<void, OperationError> rotate(const QString& path, int quarterTurns,
                                                        std::stop_token stop) const override;
};

}  // namespace qv::explorer
