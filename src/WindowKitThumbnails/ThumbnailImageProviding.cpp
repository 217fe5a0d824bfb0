#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::windowkit {

ThumbnailImageProviding::~ThumbnailImageProviding() = default;

}  // namespace qv::windowkit
