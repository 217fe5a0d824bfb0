#include <optional>

#include <gtest/gtest.h>

#include "DockPreview/DockDoubleClickGesture.h"
#include "DockPreview/FrontmostHistory.h"

namespace qv::dockpreview {
namespace {

const QString kAppA = QStringLiteral("org.example.A");
const QString kAppB = QStringLiteral("org.example.B");
const QString kAppC = QStringLiteral("org.example.C");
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
        {"double click on the frontmost application", {{kAppA, 1, kAppA, kNoApp}, {kAppA, 2, kAppA, kAppA}}},
        {"the second click's frontmost is not consulted", {{kAppA, 1, kAppA, kNoApp}, {kAppA, 2, kAppB, kAppA}}},
        {"a background application brought forward by the first click",
         {{kAppB, 1, kAppA, kNoApp}, {kAppB, 2, kAppB, kNoApp}}},
        {"second click on another application's icon disarms",
         {{kAppA, 1, kAppA, kNoApp}, {kAppC, 2, kAppC, kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"second click with nothing armed", {{kAppA, 2, kAppA, kNoApp}}},
        {"a third click does nothing, nor a count of two after it",
         {{kAppA, 1, kAppA, kNoApp},
          {kAppA, 2, kAppA, kAppA},
          {kAppA, 3, kAppA, kNoApp},
          {kAppA, 2, kAppA, kNoApp},
          {kAppA, 1, kAppA, kNoApp},
          {kAppA, 2, kAppA, kAppA}}},
        {"a triple click after arming disarms",
         {{kAppA, 1, kAppA, kNoApp}, {kAppA, 3, kAppA, kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"an empty icon identity disarms",
         {{kAppA, 1, kAppA, kNoApp}, {QString(), 1, QString(), kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"a press off an application icon disarms",
         {{kAppA, 1, kAppA, kNoApp}, {kNoApp, 1, kAppA, kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"no frontmost application at the first click", {{kAppA, 1, kNoApp, kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"identities compare exactly", {{kAppA, 1, kAppA.toUpper(), kNoApp}, {kAppA, 2, kAppA, kNoApp}}},
        {"a count of zero is a first click", {{kAppA, 0, kAppA, kNoApp}, {kAppA, 2, kAppA, kAppA}}},
        {"a new first click re-arms for another application",
         {{kAppA, 1, kAppA, kNoApp}, {kAppB, 1, kAppB, kNoApp}, {kAppB, 2, kAppB, kAppB}}},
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
    FrontmostHistory history(kAppA, 100);
    EXPECT_EQ(history.frontmost(100), kAppA);
    history.activated(kAppB, 105);
    struct Case {
        double at;
        std::optional<QString> expected;
    };
    for (const Case& c : {Case{104.9, kAppA}, Case{105, kAppB}, Case{200, kAppB}, Case{99, kAppA}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(history.frontmost(c.at), c.expected);
    }
    // An application without an identity in front: the oldest entry answers, not the one before it.
    history.activated(kNoApp, 110);
    EXPECT_EQ(history.frontmost(111), kAppA);
    EXPECT_EQ(history.frontmost(109), kAppB);
    // Entries keep their order of recording, not of time.
    history.activated(kAppC, 107);
    EXPECT_EQ(history.frontmost(108), kAppC);
    EXPECT_EQ(history.frontmost(106), kAppB);
}

TEST(FrontmostHistoryTest, KeepsTheSixteenNewest)
{
    FrontmostHistory history(kAppA, 0);
    for (int i = 1; i <= 17; ++i)
        history.activated(QStringLiteral("app%1").arg(i), 10.0 * i);
    // Creation and the first activation are gone: app2 at 20 is the oldest kept.
    EXPECT_EQ(history.frontmost(5), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(15), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(20), QStringLiteral("app2"));
    EXPECT_EQ(history.frontmost(175), QStringLiteral("app17"));
    FrontmostHistory sixteen(kAppA, 0);
    for (int i = 1; i <= 15; ++i)
        sixteen.activated(QStringLiteral("app%1").arg(i), 10.0 * i);
    EXPECT_EQ(sixteen.frontmost(5), kAppA);
}

TEST(FrontmostHistoryTest, CreatedWithoutAnApplication)
{
    FrontmostHistory history(kNoApp, 50);
    EXPECT_EQ(history.frontmost(60), kNoApp);
    history.activated(kAppA, 70);
    EXPECT_EQ(history.frontmost(60), kNoApp);
    EXPECT_EQ(history.frontmost(70), kAppA);
}

// The module asks at the press's time stamp: a press on a background icon arms nothing, even though the
// activation it caused is recorded before the press is handled.
TEST(FrontmostHistoryTest, DoubleClickJudgedAtThePress)
{
    FrontmostHistory history(kAppA, 100);
    DockDoubleClickGesture gesture;
    const double firstPress = 200;
    history.activated(kAppB, 200.01);
    EXPECT_EQ(gesture.registerPress(kAppB, 1, history.frontmost(firstPress)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kAppB, 2, history.frontmost(200.2)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kAppB, 1, history.frontmost(201)), kNoApp);
    EXPECT_EQ(gesture.registerPress(kAppB, 2, history.frontmost(201.2)), kAppB);
}

}  // namespace
}  // namespace qv::dockpreview
