#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"

// Suites that need widgets define QV_TEST_WIDGETS through qv_add_test_suite(... WIDGETS); they run on the
// offscreen platform unless the test session provides a display and the suite asks for it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qv::test::installTestMessageHandler();
    std::unique_ptr<QCoreApplication> app;
    if (qEnvironmentVariableIsSet("QV_TEST_WIDGETS")) {
        // "offscreen" keeps a suite off the session's display, whose pointer and focus other tests share.
        if (qEnvironmentVariable("QV_TEST_WIDGETS") == QStringLiteral("offscreen")
            || (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
