#pragma once

#include <stop_token>

#include <QString>

#include "ExplorerCore/OperationError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::explorer {

/// Turns an image file in place by quarter turns (negative: counter-clockwise). The image layer implements it;
/// the model reaches it only through this, so it needs no image code of its own. Called on the I/O pool.
class ImageRotator {
public:
    virtual ~ImageRotator() = default;

    [[nodiscard]] virtual Expected<void, OperationError> rotate(const QString& path, int quarterTurns,
                                                                std::stop_token stop) const = 0;
};

}  // namespace qv::explorer
