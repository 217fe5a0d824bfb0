#pragma once

// What scripts/bench sets a case against beyond its own counters, carried in the case's label (which the JSON output
// keeps): the case of the same program whose time divides this case's time ("vs=CASE": a floor, or a peer timed in
// a case of its own), and the goals the case's figures are held to ("goal=FIGURE<=BOUND"). A figure is a counter of
// the case, "time_ms" (its time per iteration) or "vs" (the division above). scripts/bench prints each goal's
// figure beside it.

#include <cstdio>
#include <initializer_list>
#include <string>

#include <benchmark/benchmark.h>

namespace qv::bench {

struct Goal {
    std::string figure;
    double atMost;
};

/// Declares the running case's other case and goals; call it once in the case. `against` is the other case's name
/// as registered, arguments included, without what a run adds (/iterations:N, /manual_time, /real_time); "NAME/*"
/// stands for NAME with this case's own arguments; empty for none.
inline void declare(benchmark::State& state, const std::string& against, std::initializer_list<Goal> goals = {})
{
    std::string label = against.empty() ? std::string() : "vs=" + against;
    for (const Goal& goal : goals) {
        char bound[32];
        std::snprintf(bound, sizeof bound, "%g", goal.atMost);
        label += (label.empty() ? "goal=" : " goal=") + goal.figure + "<=" + bound;
    }
    state.SetLabel(label);
}

inline void declareGoals(benchmark::State& state, std::initializer_list<Goal> goals)
{
    declare(state, std::string(), goals);
}

/// The goal of every wait of a window's thread.
inline constexpr double kWindowWaitMs = 100;
/// One frame at 60 Hz.
inline constexpr double kFrameMs = 16.7;
/// A background program once ready and settled holds at most this many times the resident memory of a bare Qt
/// program doing the same visible thing (a tray icon and a bus name).
inline constexpr double kIdleMemoryPeerRatio = 1.5;

}  // namespace qv::bench
