#include "WindowKit/ThumbnailProviding.h"

namespace qv::windowkit {

ThumbnailProviding::~ThumbnailProviding() = default;

}  // namespace qv::windowkit
