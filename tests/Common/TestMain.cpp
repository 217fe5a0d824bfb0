#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <sys/types.h>

#include <QApplication>
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"

namespace {

// A test that holds the display locks of slot N (cmake/QvTestLocks.cmake) moves into that slot's session before
// anything reads the environment; its helper processes inherit it. False when the session lacks that slot, which
// would put the test on a display whose locks it does not hold.
bool enterSessionSlot()
{
    const QByteArray slot = qgetenv("QV_TEST_SLOT");
    if (slot.isEmpty() || slot == "0" || !qEnvironmentVariableIsSet("QV_TEST_SESSION"))
        return true;
    if (slot.size() > 2 || !std::all_of(slot.cbegin(), slot.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::fprintf(stderr, "QV_TEST_SLOT is not a slot number\n");
        return false;
    }
    const QByteArray path = qgetenv("QV_TEST_SESSION_ROOT") + "/slot-" + slot + "/env";
    std::FILE* env = std::fopen(path.constData(), "re");
    if (!env) {
        std::fprintf(stderr, "the test session has no slot %s\n", slot.constData());
        return false;
    }
    char* line = nullptr;
    std::size_t size = 0;
    ssize_t length = 0;
    while ((length = ::getline(&line, &size, env)) > 0) {
        QByteArray entry(line, length);
        if (entry.endsWith('\n'))
            entry.chop(1);
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            qputenv(entry.left(eq).constData(), entry.mid(eq + 1));
    }
    std::free(line);
    std::fclose(env);
    // Programs the test starts inherit the session as it now stands; some run as another user, who may not read
    // the slot's file.
    qunsetenv("QV_TEST_SLOT");
    return true;
}

}  // namespace

// Suites that need widgets define QV_TEST_WIDGETS through qv_add_test_suite(... WIDGETS); they run on the
// offscreen platform unless the test session provides a display and the suite asks for it.
int main(int argc, char** argv)
{
    if (!enterSessionSlot())
        return 1;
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
