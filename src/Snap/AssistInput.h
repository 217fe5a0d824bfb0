#pragma once

#include <QtGlobal>

namespace qv::snap {

/// What the snap-assist panel reports as its input: a pick of the candidate at `index`, or one of the dismissals.
struct AssistInput {
    enum class Kind { pick, escape, clickOutside, anotherDragStarted };
    Kind kind = Kind::escape;
    /// Only for a pick.
    qsizetype index = 0;

    static AssistInput pick(qsizetype index) { return {Kind::pick, index}; }
    static AssistInput escape() { return {Kind::escape, 0}; }
    static AssistInput clickOutside() { return {Kind::clickOutside, 0}; }
    static AssistInput anotherDragStarted() { return {Kind::anotherDragStarted, 0}; }

    bool operator==(const AssistInput& other) const
    {
        return kind == other.kind && (kind != Kind::pick || index == other.index);
    }
};

}  // namespace qv::snap
