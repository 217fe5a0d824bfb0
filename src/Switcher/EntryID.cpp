#include "Switcher/EntryID.h"

#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::switcher {

size_t qHash(const EntryID& id, size_t seed) noexcept
{
    const size_t which = id.value.index();
    return std::visit(overloaded{
                          [&](const EntryID::Window& w) { return qHashMulti(seed, which, w.handle); },
                          [&](const EntryID::Application& a) { return qHashMulti(seed, which, a.bundleID); },
                          [&](const EntryID::Group& g) { return qHashMulti(seed, which, g.id); },
                      },
                      id.value);
}

}  // namespace qv::switcher
