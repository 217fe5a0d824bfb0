#pragma once

class QCollator;

namespace qv {

/// The file browser's order of names, shared by every listing the suite sorts: the locale's collation with digit
/// runs compared by value and letter case ignored. The C locale collates by code point alone, so English stands in
/// for it. One collator per thread, since a QCollator may not be used by two threads at once.
QCollator& nameCollator();

}  // namespace qv
