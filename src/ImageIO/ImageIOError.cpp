#include "ImageIO/ImageIOError.h"

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::image {

QString ImageIOError::description() const
{
    return std::visit(
        qv::overloaded{
            [](const TooLarge& t) { return QStringLiteral("tooLarge(%1x%2)").arg(t.width).arg(t.height); },
            [](const UnsupportedFormat&) { return QStringLiteral("unsupportedFormat"); },
            [](const Corrupt&) { return QStringLiteral("corrupt"); },
            [](const WriteUnsupported&) { return QStringLiteral("writeUnsupported"); },
        },
        value);
}

}  // namespace qv::image
