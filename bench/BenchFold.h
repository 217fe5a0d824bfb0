#pragma once

// Several benchmark programs of one area linked as one executable, each still run alone and as before: its link
// (bench/<Program>) starts the executable under the program's name, only that program's cases are registered, and
// its own main runs. qv_add_benchmark compiles each program's sources through a generated file that renames the
// program's main and hands its registrations here instead of to the library.

#include <benchmark/benchmark.h>

namespace qv::bench::fold {

using Main = int (*)(int, char**);

/// The variable that names the running program to a copy of it the program starts through its real path.
inline constexpr char kProgramVariable[] = "QV_BENCH_PROGRAM";

/// Keeps `family` of `program` aside, to be registered only when `program` runs; returns it.
benchmark::internal::Benchmark* defer(const char* program, benchmark::internal::Benchmark* family);

/// Names `program`'s own main; true.
bool addProgram(const char* program, Main main);

}  // namespace qv::bench::fold
