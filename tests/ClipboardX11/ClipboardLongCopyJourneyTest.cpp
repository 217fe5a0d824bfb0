// A long text copied from a terminal with xclip, which sends a text of more than about 1 MiB in pieces (INCR) and
// serves one such transfer at a time, dropping every other request meanwhile: the built agent with the clipboard
// history on, its panel opened by the hot key through XTest and read through the accessibility bus.
#include <gtest/gtest.h>

#include <QProcess>
#include <QScopeGuard>

#include "ClipOwner.h"
#include "Clipboard/ClipboardSettings.h"
#include "Common/AgentJourney.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::clipboard::longcopyjourney {

using qv::test::Accessible;

namespace {

// The names of the history's rows, top first.
QStringList rowNames(const Accessible& panel)
{
    QStringList names;
    const Accessible list = panel.find([](const Accessible& a) { return a.role() == QStringLiteral("list"); });
    for (const Accessible& child : list.children()) {
        if (child.role() == QStringLiteral("list item"))
            names.append(child.name());
    }
    return names;
}

}  // namespace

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

// A copy past the history's room is carried to its end and not kept: xclip, which waits for its reader to take every
// piece before it answers anyone again, ends once the next copy takes the clipboard, the history keeps what it held,
// and a row says that a copy was too large.
TEST_F(ClipboardLongCopyJourney, aCopyPastTheRoomEndsItsTransferAndLeavesTheHistoryAsItWas)
{
    ClipboardSettings clipboard;
    clipboard.budget = MemoryBudget{0.0, ClipboardSettings::minCapBytes, ClipboardSettings::minCapBytes};
    ASSERT_TRUE(settings->save(clipboard, ClipboardSettings::key()));
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());

    const QString before = QStringLiteral("antes · before the long copy");
    const QString after = QStringLiteral("depois · after the long copy");
    const auto hasRow = [](const QString& text) {
        return
            [text](const Accessible& a) { return a.role() == QStringLiteral("list item") && a.name().contains(text); };
    };
    const test::XclipCopy first(before.toUtf8());
    ASSERT_TRUE(journey->display().keys(QStringLiteral("ctrl+alt+v")));
    const Accessible panel = journey->waitForPanel(L::text("clipboard.panel.title"));
    ASSERT_FALSE(panel.isNull()) << journey->describe();
    ASSERT_FALSE(journey->waitFor(panel, hasRow(before)).isNull()) << journey->describe();

    // Past the room by a quarter, in text and in what it would hold.
    const QByteArray line = QStringLiteral("relatório longo demais · a report too long\n").toUtf8();
    const QByteArray text = line.repeated(int(ClipboardSettings::minCapBytes * 5 / 4 / line.size()));
    QProcess big;
    const auto stopBig = qScopeGuard([&big] {
        if (big.state() != QProcess::NotRunning) {
            big.kill();
            big.waitForFinished();
        }
    });
    big.setProcessEnvironment(journey->environment());
    big.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                        QStringLiteral("clipboard"), QStringLiteral("-i")});
    big.write(text);
    big.closeWriteChannel();
    const Accessible tooLarge = journey->waitFor(panel, hasRow(L::text("clipboard.panel.oversized")));
    ASSERT_FALSE(tooLarge.isNull()) << journey->describe();

    const test::XclipCopy next(after.toUtf8());
    ASSERT_FALSE(journey->waitFor(panel, hasRow(after)).isNull()) << journey->describe();
    // Qt's wait says false for a process that has already ended.
    EXPECT_TRUE(big.state() == QProcess::NotRunning || big.waitForFinished(int(qv::test::Journey::kBound.count())))
        << "xclip still waits for its transfer to be taken on";
    EXPECT_EQ(big.exitStatus(), QProcess::NormalExit);
    const QStringList rows = rowNames(panel);
    ASSERT_EQ(rows.size(), 3) << qPrintable(rows.join(u'|'));
    EXPECT_TRUE(rows[0].contains(after));
    EXPECT_TRUE(rows[1].contains(L::text("clipboard.panel.oversized")));
    EXPECT_FALSE(rows[1].contains(QStringLiteral("a report too long")));
    EXPECT_TRUE(rows[2].contains(before));
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey->isRunning());
}

}  // namespace qv::clipboard::longcopyjourney
