#pragma once

namespace qv::explorer {

/// What a removal of an item believed empty found: it was removed, or it holds something now and was left alone.
enum class EmptyRemoval { removed, notEmpty };

}  // namespace qv::explorer
