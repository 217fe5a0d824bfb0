#pragma once

// The lines qvctl-core runs: verbs of `qvctl explorer` that need QtCore alone (the disk's search and file
// operations). qvctl (Front.cpp) starts that program for them and qvctl-all for every other line, so that a search
// or a copy does not first load the widgets, the X11 and OpenGL libraries and relocate them; a search goes first to
// qvctl-search, which hands it here unless it is a name search in one folder. Plain C++: the front links nothing
// else.

#include <cstring>

namespace qvctl {

/// A verb's words after `qvctl explorer`; a one-word verb leaves the second null.
struct CoreLine {
    const char* first;
    const char* second;
};

inline constexpr CoreLine kCoreLines[] = {
    {"search", nullptr}, {"zip-index", nullptr}, {"engine-kind", nullptr},
    {"op", "copy"},      {"op", "move"},         {"op", "delete"},
};

/// The line the command line `argv` is, or null for none (the arguments after the verb are its own: the program
/// checks them).
inline const CoreLine* coreLine(int argc, const char* const* argv)
{
    if (argc < 3 || std::strcmp(argv[1], "explorer") != 0)
        return nullptr;
    for (const CoreLine& line : kCoreLines) {
        if (std::strcmp(argv[2], line.first) != 0)
            continue;
        if (!line.second || (argc > 3 && std::strcmp(argv[3], line.second) == 0))
            return &line;
    }
    return nullptr;
}

/// Whether the command line is a search, which qvctl-search runs (SearchMain.cpp), or hands to qvctl-core.
inline bool searchLine(int argc, const char* const* argv)
{
    return argc >= 3 && std::strcmp(argv[1], "explorer") == 0 && std::strcmp(argv[2], "search") == 0;
}

}  // namespace qvctl
