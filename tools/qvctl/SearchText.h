#pragma once

// What `qvctl-search` asks of the suite's text rules for a name that is not plain ASCII: a plugin beside it
// (libqvctl-search-text.so, SearchText.cpp) that links QtCore and the explorer's model, opened at the first such name
// only. Plain C, so that the program itself links neither. Every buffer it returns comes from malloc.

#include <cstddef>

extern "C" {

/// Whether the name's bytes hold the folded needle (ASCII) as the scan engine compares them.
bool qvctlSearchTextMatches(const char* name, std::size_t size, const char* needle, std::size_t needleSize);
/// The text of a file name's bytes as UTF-16, as the scan engine orders names; its length in `*length`.
char16_t* qvctlSearchTextUnits(const char* name, std::size_t size, std::size_t* length);
/// A path's bytes as the JSON string qvctl prints for it; its length in `*length`.
char* qvctlSearchTextJson(const char* path, std::size_t size, std::size_t* length);
}
