#pragma once

// The table of the plugin LazyLibraryTest opens ("qv-test-lazy-plugin"): of version 3, its second function missing.
namespace qv::test {

struct LazyTestTable {
    int version;
    int (*answer)();
    int (*missing)();
};

}  // namespace qv::test

extern "C" __attribute__((visibility("default"))) const qv::test::LazyTestTable* qv_test_lazy_table();
