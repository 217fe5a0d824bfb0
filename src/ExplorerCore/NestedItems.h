#pragma once

#include <QStringList>

namespace qv::explorer {

/// The selected items an operation handles, in input order: an item is left out when another one lies above it
/// (its normalized path starts with the other's path and "/", or the other is "/") or when an earlier one has the
/// same normalized path. Texts only: case-sensitive, no link resolved, "." and ".." not folded, no disk access, so
/// /a/bc is not inside /a/b. One sort and one scan, so a select-all of tens of thousands of items stays quick.
QStringList withoutDescendants(const QStringList& paths);

}  // namespace qv::explorer
