#include "WindowKit/NullThumbnails.h"

#include <QtFuture>

namespace qv::windowkit {

QFuture<void> NullThumbnails::refreshShareableWindows()
{
    return QtFuture::makeReadyFuture();
}

bool NullThumbnails::isAuthorized() const
{
    return false;
}

} // namespace qv::windowkit
