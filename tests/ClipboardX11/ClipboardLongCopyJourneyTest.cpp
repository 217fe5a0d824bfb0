// A long text copied from a terminal with xclip, which sends a text of more than about 1 MiB in pieces (INCR) and
// serves one such transfer at a time, dropping every other request meanwhile: the built agent with the clipboard
// history on, its panel opened by the hot key through XTest and read through the accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>

#include "ClipOwner.h"
#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::clipboard::longcopyjourney {

using qv::test::Accessible;

class ClipboardLongCopyJourney : public qv::test::AgentJourney {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        prepareJourney({QStringLiteral("clipboard")});
    }
};

// The copy reaches the history, and another program pasting it afterwards gets the whole text: the agent no longer
// leaves a transfer it began unfinished, which kept xclip from answering anyone, the agent's own read included.
TEST_F(ClipboardLongCopyJourney, aLongTextCopiedWithXclipReachesTheHistoryAndPastesWhole)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());

    const QByteArray first = QStringLiteral("relatório de férias · holiday report\n").toUtf8();
    const QByteArray line = QStringLiteral("ação, café e pão; naïve façade\n").toUtf8();
    const QByteArray text = first + line.repeated(2 * 1024 * 1024 / line.size());
    const test::XclipCopy copy(text);

    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(L::text("clipboard.panel.title"));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    const Accessible row = journey->waitFor(panel, [](const Accessible& a) {
        return a.role() == QStringLiteral("list item") && a.name().contains(QStringLiteral("holiday report"));
    });
    ASSERT_FALSE(row.isNull()) << journey->describe();

    QProcess paste;
    paste.setProcessEnvironment(journey->environment());
    paste.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(paste.waitForFinished(int(qv::test::Journey::kBound.count()))) << "the paste never ended";
    const QByteArray pasted = paste.readAllStandardOutput();
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::clipboard::longcopyjourney
