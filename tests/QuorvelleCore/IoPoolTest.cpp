#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv {
namespace {

// A job that never ends (a read on a dead mount) does not hold the end: the process ends with the status given.
TEST(IoPoolDeathTest, AJobThatHangsEndsTheProcessWithItsStatus)
{
    EXPECT_EXIT(
        {
            std::promise<void> started;
            std::promise<void> never;
            (void)runIo([&started, gate = never.get_future().share()](std::stop_token) {
                started.set_value();
                gate.wait();
            });
            started.get_future().wait();
            (void)finishPoolJobsBeforeExit(3, std::chrono::milliseconds(0));
            std::exit(0);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace qv
