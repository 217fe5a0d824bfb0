#pragma once

namespace qv::notes {

enum class FindPanelMode { hidden, find, replace };

}  // namespace qv::notes
