#include "WindowKit/NullThumbnails.h"

#include <QFuture>

namespace qv::windowkit {

QFuture<void> NullThumbnails::refreshShareableWindows()
{
    return QtFuture::makeReadyFuture();
}

bool NullThumbnails::isAuthorized() const
{
    return false;
}

}  // namespace qv::windowkit
