#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "Common/PrivateBus.h"

namespace qv::test {

/// A fixture whose suite talks to a system bus of this test process alone (see startPrivateSystemBus).
class SystemBusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QString problem;
        ASSERT_TRUE(startPrivateSystemBus(&problem)) << problem.toStdString();
    }
};

}  // namespace qv::test
