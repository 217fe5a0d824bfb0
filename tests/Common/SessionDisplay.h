#pragma once

// Tests that need the X display of scripts/test-session.

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace qv::test {

/// This process shows its windows on an X display rather than offscreen.
inline bool onXDisplay()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

/// An X display is named for the tools and connections a test opens itself.
inline bool xDisplayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

}  // namespace qv::test

/// Leaves the calling test or SetUp when `present` is false: skipped outside scripts/test-session, failed inside it,
/// since it always provides the display. A macro, as only the caller can return from itself.
#define QV_NEEDS_SESSION_DISPLAY(present)                                      \
    do {                                                                       \
        if (!(present)) {                                                      \
            if (qEnvironmentVariableIsSet("QV_TEST_SESSION"))                  \
                FAIL() << "the test session provides no display";             \
            GTEST_SKIP() << "needs the X display of scripts/test-session";     \
        }                                                                      \
    } while (false)
