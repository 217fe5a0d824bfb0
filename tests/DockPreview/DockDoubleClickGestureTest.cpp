#include <optional>

#include <gtest/gtest.h>

#include "DockPreview/DockDoubleClickGesture.h"
#include "DockPreview/FrontmostHistory.h"

namespace qv::dockpreview {
namespace {

const QString kA = QStringLiteral("org.example.A");
const QString kB = QStringLiteral("org.example.B");
const QString kC = QStringLiteral("org.example.C");
const std::optional<QString> kNoApp;

struct Press {
    std::optional<QString> icon;
    int clickCount;
    std::optional<QString> frontmost;
    /// What the press answers.
    std::optional<QString> minimise;
};

TEST(DockDoubleClickGestureTest, Presses)
{
    struct Case {
        const char* name;
        QList<Press> presses;
    };
    const Case cases[] = {
        {"double click on the frontmost application", {{kA, 1, kA, kNoApp}, {kA, 2, kA, kA}}},
        {"the second click's frontmost is not consulted", {{kA, 1, kA, kNoApp}, {kA, 2, kB, kA}}},
        {"a background application brought forward by the first click", {{kB, 1, kA, kNoApp}, {kB, 2, kB, kNoApp}}},
        {"second click on another application's icon disarms",
         {{kA, 1, kA, kNoApp}, {kC, 2, kC, kNoApp}, {kA, 2, kA, kNoApp}}},
        {"second click with nothing armed", {{kA, 2, kA, kNoApp}}},
        {"a third click does nothing, nor a count of two after it",
         {{kA, 1, kA, kNoApp},
          {kA, 2, kA, kA},
          {kA, 3, kA, kNoApp},
          {kA, 2, kA, kNoApp},
          {kA, 1, kA, kNoApp},
          {kA, 2, kA, kA}}},
        {"a triple click after arming disarms", {{kA, 1, kA, kNoApp}, {kA, 3, kA, kNoApp}, {kA, 2, kA, kNoApp}}},
        {"an empty icon identity disarms",
         {{kA, 1, kA, kNoApp}, {QString(), 1, QString(), kNoApp}, {kA, 2, kA, kNoApp}}},
        {"a press off an application icon disarms",
         {{kA, 1, kA, kNoApp}, {kNoApp, 1, kA, kNoApp}, {kA, 2, kA, kNoApp}}},
        {"no frontmost application at the first click", {{kA, 1, kNoApp, kNoApp}, {kA, 2, kA, kNoApp}}},
        {"identities compare exactly", {{kA, 1, kA.toUpper(), kNoApp}, {kA, 2, kA, kNoApp}}},
        {"a count of zero is a first click", {{kA, 0, kA, kNoApp}, {kA, 2, kA, kA}}},
        {"a new first click re-arms for another application",
         {{kA, 1, kA, kNoApp}, {kB, 1, kB, kNoApp}, {kB, 2, kB, kB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockDoubleClickGesture gesture;
        int index = 0;
        for (const Press& p : c.presses) {
            SCOPED_TRACE(index++);
            EXPECT_EQ(gesture.registerPress(p.icon, p.clickCount, p.frontmost), p.minimise);
        }
    }
}

TEST(FrontmostHistoryTest, Queries)
{
    FrontmostHistory history(kA, 100);
    EXPECT_EQ(history.frontmost(100), kA);
    history.activated(kB, 105);
    struct Case {
        double at;
        std::optional<QString> expected;
    };
    for (const Case& c : {Case{104.9, kA}, Case{105, kB}, Case{200, kB}, Case{99, kA}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(history.frontmost(c.at), c.expected);
    }
    // An application without an identity in front: the oldest entry answers, not the one before it.
    history.activated(kNoApp, 110);
    EXPECT_EQ(history.frontmost(111), kA);
    EXPECT_EQ(history.frontmost(109), kB);
    // Entries keep their order of recording, not of time.
    history.activated(kC, 107);
    EXPECT_EQ(history.frontmost(108), kC);
    EXPECT_EQ(history.frontmost(106), kB);
}

TEST(FrontmostHistoryTest, KeepsTheSixteenNewest)
{
    FrontmostHistory history(kA, 0);
    for (int i = 1; i <= 17; ++i)
        history.activated(QStringLiteral("app%1").arg(i), 10.0 * i);
    // Creation and the first activation are gone: app2 at 20 is the oldest kept.
    EXPECT_EQ(history.frontmost(5), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(15), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(20), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(175), QStringLiteral("app17"));
    FrontmostHistory sixteen(kA, 0);
    for (int i = 1; i <= 15; ++i)
        sixteen.activated(QStringLiteral("app%1").arg(i), 10.0 * i);
    EXPECT_EQ(sixteen.frontmost(5), kA);
}

TEST(FrontmostHistoryTest, CreatedWithoutAnApplication)
{
    FrontmostHistory history(kNoApp, 50);
    EXPECT_EQ(history.frontmost(60), kNoApp);
    history.activated(kA, 70);
    EXPECT_EQ(history.frontmost(60), kNoApp);
    EXPECT_EQ(history.frontmost(70), kA);
}

// The module asks at the press's time stamp: a press on a background icon arms nothing, even though the
// activation it caused is recorded before the press is handled.
TEST(FrontmostHistoryTest, DoubleClickJudgedAtThePress)
{
    FrontmostHistory history(kA, 100);
    DockDoubleClickGesture gesture;
    const double firstPress = 200;
    history.activated(kB, 200.01);
    EXPECT_EQ(gesture.registerPress(kB, 1, history.frontmost(firstPress)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kB, 2, history.frontmost(200.2)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kB, 1, history.frontmost(201)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kB, 2, history.frontmost(201.2)), kB);
}

}  // namespace
}  // namespace qv::dockpreview
