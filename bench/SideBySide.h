#pragma once

// Times a subject against its command-line peer in the same iteration, so that the ratio holds on a noisy machine.

#include <cstdint>
#include <type_traits>

#include <benchmark/benchmark.h>

#include "PeerTool.h"

namespace qv::bench {

/// Times `subject`, then `peer`, in every iteration; the subject's time is the benchmark's (use manual time).
/// A subject returning false, or a peer returning a negative time, ends the run with an error. Reports peer_ms
/// and x_peer, and the bytes processed when `bytes` is positive.
template <class Subject, class Peer>
void sideBySide(benchmark::State& state, std::int64_t bytes, Subject subject, Peer peer)
{
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if constexpr (std::is_void_v<decltype(subject())>) {
            subject();
        } else if (!subject()) {
            state.SkipWithError("the subject failed");
            return;
        }
        const double elapsed = seconds(Clock::now() - start);
        const double other = peer();
        if (other < 0) {
            state.SkipWithError("the peer failed");
            return;
        }
        state.SetIterationTime(elapsed);
        ours += elapsed;
        theirs += other;
    }
    state.counters["peer_ms"] = benchmark::Counter(theirs * 1000 / double(state.iterations()));
    state.counters["x_peer"] = benchmark::Counter(ours / theirs);
    if (bytes > 0)
        state.SetBytesProcessed(state.iterations() * bytes);
}

template <class Subject, class Peer>
void sideBySide(benchmark::State& state, Subject subject, Peer peer)
{
    sideBySide(state, 0, std::move(subject), std::move(peer));
}

}  // namespace qv::bench
