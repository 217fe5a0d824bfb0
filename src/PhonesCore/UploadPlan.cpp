#include "PhonesCore/UploadPlan.h"

#include <algorithm>

#include "PhonesCore/PTPCodec.h"

namespace qv::phonescore {

UploadPlan UploadPlan::make(qint64 size, UploadLimits limits, const SupportsOperation& supports)
{
    if (size <= limits.wholeMax)
        return Whole{};
    if (!supports(PTPCodec::Operation::beginEditObject) || !supports(PTPCodec::Operation::sendPartialObject)
        || !supports(PTPCodec::Operation::endEditObject))
        return Refused{};
    const quint32 pieceSize = std::max<quint32>(limits.pieceSize, 1);
    // Announcing more than the file holds would leave the device waiting for bytes that never come: a file no
    // longer than one piece goes as its own first part.
    if (quint64(size) <= pieceSize)
        return InPieces{quint32(size), {}};
    const quint64 pieces = (quint64(size) - pieceSize + pieceSize - 1) / pieceSize;
    if (pieces > maxPieces)
        return Refused{};
    InPieces plan{pieceSize, {}};
    plan.rest.reserve(qsizetype(pieces));
    for (quint64 offset = pieceSize; offset < quint64(size);) {
        const quint32 length = quint32(std::min<quint64>(quint64(size) - offset, pieceSize));
        plan.rest.append(UploadPiece{offset, length});
        offset += length;
    }
    return UploadPlan(std::move(plan));
}

std::optional<quint16> PartialRead::operation(quint64 offset, quint32 length, const SupportsOperation& supports)
{
    if (offset > ~quint64(0) - length)
        return std::nullopt;
    const quint64 end = offset + length;
    if (end < (quint64(1) << 32) && supports(PTPCodec::Operation::getPartialObject))
        return PTPCodec::Operation::getPartialObject;
    if (supports(PTPCodec::Operation::getPartialObject64))
        return PTPCodec::Operation::getPartialObject64;
    return std::nullopt;
}

bool PartialRead::reaches(quint64 size, const SupportsOperation& supports)
{
    if (size < (quint64(1) << 32) && supports(PTPCodec::Operation::getPartialObject))
        return true;
    return supports(PTPCodec::Operation::getPartialObject64);
}

}  // namespace qv::phonescore
