#include "LazyLibraryTestPlugin.h"

namespace {

int answer()
{
    return 42;
}

constexpr qv::test::LazyTestTable table{3, &answer, nullptr};

}  // namespace

const qv::test::LazyTestTable* qv_test_lazy_table()
{
    return &table;
}
