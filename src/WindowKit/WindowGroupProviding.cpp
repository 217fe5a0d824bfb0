#include "WindowKit/WindowGroupProviding.h"

namespace qv::windowkit {

WindowGroupProviding::~WindowGroupProviding() = default;

}  // namespace qv::windowkit
