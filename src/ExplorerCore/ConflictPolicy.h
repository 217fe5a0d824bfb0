#pragma once

#include <functional>
#include <stop_token>
#include <variant>

#include <QString>

#include "ExplorerCore/ConflictChoice.h"

namespace qv::explorer {

/// What a copy or move does when the destination folder already holds an item of the incoming name.
namespace conflict {

/// Asks once per conflict. The callback is given the existing item and blocks the worker until the answer comes
/// (the runner asks on the GUI thread); it answers `cancelAll` when the stop token is raised while it waits.
struct Ask {
    std::function<ConflictChoice(const QString& existing, std::stop_token stop)> answer;
};
/// A free numbered name for the incoming item.
struct Rename {};
/// The item is left alone and reported skipped.
struct Skip {};
/// The existing item goes to the trash (inside a phone folder: is replaced only once the new one is in place).
struct Overwrite {};

}  // namespace conflict

using ConflictPolicy = std::variant<conflict::Ask, conflict::Rename, conflict::Skip, conflict::Overwrite>;

}  // namespace qv::explorer
