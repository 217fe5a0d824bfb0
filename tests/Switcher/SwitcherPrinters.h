#pragma once

#include <ostream>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Foundation/Overloaded.h"
#include "Switcher/SessionOutput.h"
#include "Switcher/SwitcherBinding.h"
#include "Switcher/SwitcherEntry.h"
#include "Switcher/TapDecision.h"

// Readable failures: entries by case and identity, outputs and decisions by case and payload.
namespace qv::switcher {

inline void PrintTo(const SwitcherEntry& e, std::ostream* os)
{
    std::visit(overloaded{
                   [os](const SwitcherEntry::Window& w) {
                       *os << "window(" << w.window.handle.id.value_or(0) << " \"" << w.window.title.toStdString()
                           << "\")";
                   },
                   [os](const SwitcherEntry::Application& a) {
                       *os << "application(" << a.bundleID.toStdString() << ", \"" << a.name.toStdString() << "\", "
                           << a.windowCount << ")";
                   },
                   [os](const SwitcherEntry::Group& g) {
                       *os << "group(" << g.id << ", " << g.layoutID.toStdString() << ", [";
                       for (const auto& w : g.windows)
                           *os << " " << w.handle.id.value_or(0);
                       *os << " ])";
                   },
               },
               e.value);
}

inline void PrintTo(const SwitcherBinding& b, std::ostream* os)
{
    *os << json::toBytes(b.toJson()).toStdString();
}

// gtest prints a variant as its alternative, found by the alternative's own namespace.
namespace sessionoutput {
inline void PrintTo(const ShowPanel& s, std::ostream* os)
{
    *os << "showPanel(" << s.entries.size() << " entries, selected " << s.selected << ")";
}
inline void PrintTo(const Select& s, std::ostream* os)
{
    *os << "select(" << s.index << ")";
}
inline void PrintTo(const Activate& a, std::ostream* os)
{
    *os << "activate(";
    switcher::PrintTo(a.entry, os);
    *os << ")";
}
inline void PrintTo(const CloseWindow& c, std::ostream* os)
{
    *os << "closeWindow(";
    switcher::PrintTo(c.entry, os);
    *os << ")";
}
inline void PrintTo(const None&, std::ostream* os)
{
    *os << "none";
}
inline void PrintTo(const Dismiss&, std::ostream* os)
{
    *os << "dismiss";
}
}  // namespace sessionoutput

namespace tapdecision {
inline void PrintTo(const Consume& c, std::ostream* os)
{
    *os << "consume(";
    switcher::PrintTo(c.binding, os);
    *os << ")";
}
inline void PrintTo(const PassThrough&, std::ostream* os)
{
    *os << "passThrough";
}
}  // namespace tapdecision

}  // namespace qv::switcher
