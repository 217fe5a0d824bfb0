// Which of the agent's mappings go back to the kernel once its start has settled: its own program's, read-only and
// private, never a writable one, another file's, or a line that does not read as a mapping.
#include <gtest/gtest.h>

#include "Agent/StartPages.h"

namespace qv::agent {
namespace {

using Range = StartPages::Range;

TEST(StartPages, OnlyTheProgramsReadOnlyPrivateMappingsAreTaken)
{
    const QByteArray program = "/opt/quor velle/bin/quorvelle";
    const QByteArray maps =
        "55c586acb000-55c586d1d000 r--p 00000000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "55c586d1d000-55c5873b3000 r-xp 00251000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "55c5873d8000-55c5873e5000 rw-p 0090a000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "55c5873e5000-55c5873f0000 r--s 00000000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "7f0000000000-7f0000100000 r-xp 00000000 fe:00 1234                       /usr/lib/libQt6Core.so.6\n"
        "7f0000100000-7f0000200000 r-xp 00000000 fe:00 1234                       /opt/quor velle/bin/quorvelle.old\n"
        "7f0000200000-7f0000300000 r--p 00000000 00:00 0 \n"
        "7f0000300000-7f0000200000 r--p 00000000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "zz0000300000-7f0000400000 r--p 00000000 fe:00 5646894                    /opt/quor velle/bin/quorvelle\n"
        "7f0000300000 r--p 00000000 fe:00 5646894 /opt/quor velle/bin/quorvelle\n"
        "1-2 r--p\n"
        "\n";
    EXPECT_EQ(StartPages::programRanges(maps, program),
              (QList<Range>{{0x55c586acb000, 0x55c586d1d000}, {0x55c586d1d000, 0x55c5873b3000}}));
    EXPECT_TRUE(StartPages::programRanges(maps, "").isEmpty());
    EXPECT_TRUE(StartPages::programRanges("", program).isEmpty());
}

// In a running process its own program's mappings are found and taken back, and its code runs on from the file.
TEST(StartPages, ReleasingLeavesTheProcessRunning)
{
    EXPECT_GE(StartPages::release(), 2);
    EXPECT_EQ(StartPages::programRanges("1-2 r--p 0 0 0 /x", "/x"), (QList<Range>{{1, 2}}));
}

}  // namespace
}  // namespace qv::agent
