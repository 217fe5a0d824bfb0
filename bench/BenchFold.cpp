#include "BenchFold.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv::bench::fold {

struct Program {
    Main main = nullptr;
    std::vector<benchmark::internal::Benchmark*> families;
};

// Built on first use: the programs' registrations run in the static initialisation of several units.
static std::map<std::string, Program>& programs()
{
    static std::map<std::string, Program> all;
    return all;
}

benchmark::internal::Benchmark* defer(const char* program, benchmark::internal::Benchmark* family)
{
    programs()[program].families.push_back(family);
    return family;
}

bool addProgram(const char* program, Main main)
{
    programs()[program].main = main;
    return true;
}

// Whether the arguments ask for the list of cases, read as the library reads its flag.
static bool asksForList(int argc, char** argv)
{
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        constexpr std::string_view flag = "--benchmark_list_tests";
        if (arg == flag) {
            list = true;
        } else if (arg.starts_with(flag) && arg[flag.size()] == '=') {
            std::string value(arg.substr(flag.size() + 1));
            for (char& c : value)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            list =
                !(value == "false" || value == "no" || value == "off" || value == "0" || value == "f" || value == "n");
        }
    }
    return list;
}

}  // namespace qv::bench::fold

int main(int argc, char** argv)
{
    using namespace qv::bench::fold;
    auto& all = programs();
    const char* slash = std::strrchr(argv[0], '/');
    auto chosen = all.find(slash ? slash + 1 : argv[0]);
    // A program that starts itself again through /proc/self/exe or its real path reaches the executable's own name.
    if (chosen == all.end()) {
        if (const char* named = std::getenv(kProgramVariable))
            chosen = all.find(named);
    }
    if (chosen == all.end()) {
        // Every program's cases together; running them needs each program's own setup, so only the list is offered.
        if (asksForList(argc, argv)) {
            for (const auto& [name, program] : all) {
                for (benchmark::internal::Benchmark* family : program.families)
                    benchmark::internal::RegisterBenchmarkInternal(family);
            }
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            return 0;
        }
        std::fprintf(stderr,
                     "%s holds several benchmark programs; run one through its link beside it (or with %s=NAME), "
                     "or list every case with --benchmark_list_tests. Its programs:\n",
                     argv[0], kProgramVariable);
        for (const auto& [name, program] : all)
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    if (!chosen->second.main) {
        std::fprintf(stderr, "%s: the program %s has no main\n", argv[0], chosen->first.c_str());
        return 2;
    }
    ::setenv(kProgramVariable, chosen->first.c_str(), 1);
    for (benchmark::internal::Benchmark* family : chosen->second.families)
        benchmark::internal::RegisterBenchmarkInternal(family);
    return chosen->second.main(argc, argv);
}
