#include <csignal>
#include <pthread.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/TerminationSignals.h"

namespace qv::platform {
namespace {

// A termination signal reaches the main loop as an event instead of ending the process, once per signal.
TEST(TerminationSignalsTest, signalsArriveInTheMainLoop)
{
    ASSERT_TRUE(TerminationSignals::block());
    TerminationSignals signals;
    ASSERT_TRUE(signals.isListening());
    QSignalSpy received(&signals, &TerminationSignals::received);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGHUP), 0);
    ASSERT_TRUE(received.wait(5000));
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGTERM), 0);
    ASSERT_TRUE(received.count() == 2 || received.wait(5000));
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received[0][0].toInt(), SIGHUP);
    EXPECT_EQ(received[1][0].toInt(), SIGTERM);
}

}  // namespace
}  // namespace qv::platform
