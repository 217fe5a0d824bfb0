#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include <QProcess>
#include <QWidget>
#include <QWindow>

#include "Agent/WindowPresenter.h"
#include "Common/LogCapture.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using agent::WindowPresenter::ActivationWatch;

QStringList presenterRefusalLines(const LogCapture& log)
{
    return log.messages(QStringLiteral("app.quorvelle.shell")).filter(QStringLiteral("ativação recusada"));
}

/// A presentation's answers, each as it came.
struct PresentationAnswers {
    QList<bool> answers;

    ActivationWatch watch(std::chrono::milliseconds bound)
    {
        ActivationWatch w;
        w.bound = bound;
        w.settled = [this](bool activated) { answers.append(activated); };
        return w;
    }
};

bool presenterXdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Real windows under the session's window manager, judged by its own answer: the check the agent uses.
class WindowPresenterTest : public ::testing::Test {
protected:
    void SetUp() override { QV_NEEDS_SESSION_DISPLAY(onXDisplay()); }

    QWidget window;
};

// The window manager takes the request a moment after it is made: no refusal is logged.
TEST_F(WindowPresenterTest, AWindowTheManagerActivatesLogsNoRefusal)
{
    window.setWindowTitle(QStringLiteral("presented ✓"));
    window.resize(240, 160);
    LogCapture log;
    PresentationAnswers answers;
    // The bound only limits how long a failing test waits: the focus-in settles it.
    agent::WindowPresenter::present(window, answers.watch(20s));
    ASSERT_TRUE(waitUntil([&] { return !answers.answers.isEmpty(); }, 30s));
    EXPECT_EQ(answers.answers, QList<bool>{true});
    EXPECT_TRUE(agent::WindowPresenter::isActiveWindow(window));
    EXPECT_TRUE(presenterRefusalLines(log).isEmpty()) << presenterRefusalLines(log).join(u'\n').toStdString();

    // Presented again while in front: answered at once, still nothing logged.
    agent::WindowPresenter::present(window, answers.watch(20s));
    ASSERT_TRUE(waitUntil([&] { return answers.answers.size() == 2; }, 30s));
    EXPECT_EQ(answers.answers.last(), true);
    EXPECT_TRUE(presenterRefusalLines(log).isEmpty());
}

// A window unmapped behind the toolkit's back is one the manager cannot activate: after the bound, one line, also
// when it is presented again while the answer is awaited.
TEST_F(WindowPresenterTest, AWindowTheManagerCannotActivateLogsOneRefusal)
{
    window.setWindowTitle(QStringLiteral("unmapped ✗"));
    window.resize(240, 160);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    ASSERT_TRUE(
        presenterXdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), QString::number(window.winId())}));
    ASSERT_TRUE(waitUntil([&] { return !window.windowHandle()->isExposed() && !window.isActiveWindow(); }));
    ASSERT_TRUE(window.isVisible()) << "the toolkit still takes it for shown";

    LogCapture log;
    PresentationAnswers answers;
    agent::WindowPresenter::present(window, answers.watch(300ms));
    agent::WindowPresenter::present(window, answers.watch(300ms));
    ASSERT_TRUE(waitUntil([&] { return !answers.answers.isEmpty(); }));
    EXPECT_EQ(answers.answers, QList<bool>{false});
    EXPECT_EQ(
        presenterRefusalLines(log),
        QStringList{QStringLiteral("ativação recusada ao apresentar unmapped ✗; janela posta à frente sem ativar")});
}

}  // namespace
}  // namespace qv::test
