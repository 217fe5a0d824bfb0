// The clipboard history's page of the running agent's settings window as a user meets it: the history's largest
// size is counted, shown and stepped in the units every size of the suite is written in. The built agent, the page
// opened from the sidebar and its box stepped through XTest, read through the accessibility bus, and the record read
// back by qvctl as another program reads it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "Common/AgentJourney.h"
#include "Common/LocaleJourneyCase.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::agent::clipboardpagejourney {

using qv::test::Accessible;
using qv::test::AccessibleState;
using qv::test::LocaleJourneyCase;

class ClipboardPageJourney : public qv::test::AgentJourney, public ::testing::WithParamInterface<LocaleJourneyCase> {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        L::setPreferredLanguage(GetParam().suiteLanguage());
        prepareJourney({QStringLiteral("clipboard")}, GetParam().suiteLanguage());
        if (HasFatalFailure())
            return;
        GetParam().apply(*journey);
    }
    void TearDown() override
    {
        if (m_owner.state() != QProcess::NotRunning) {
            m_owner.kill();
            m_owner.waitForFinished(5000);
        }
    }

    /// A copy by a program without a window; true once it holds the clipboard.
    bool copy(const QString& content)
    {
        m_owner.setProcessEnvironment(journey->environment());
        m_owner.start(CLIPOWNER_PATH, {QStringLiteral("--text"), content, QStringLiteral("--no-map")});
        while (!m_owner.canReadLine()) {
            if (!m_owner.waitForReadyRead(int(qv::test::Journey::kBound.count())))
                return false;
        }
        return m_owner.readLine().startsWith("owner ");
    }

    QProcess m_owner;

    /// The history's largest size as the stored record says, read by qvctl; -1 when it cannot be read.
    qint64 storedCap()
    {
        QProcess qvctl;
        qvctl.setProcessEnvironment(journey->environment());
        qvctl.start(QVCTL_PATH, {QStringLiteral("clipboard"), QStringLiteral("settings")});
        if (!qvctl.waitForFinished(int(qv::test::Journey::kBound.count())) || qvctl.exitCode() != 0)
            return -1;
        const QJsonObject record = QJsonDocument::fromJson(qvctl.readAllStandardOutput()).object();
        return record.value(QStringLiteral("budget"))
            .toObject()
            .value(QStringLiteral("absoluteCapBytes"))
            .toInteger(-1);
    }
};

// The default cap, 300 MiB, reads as its byte count in decimal megabytes, in the box itself and nowhere else in
// another unit; a step up from the keyboard saves ten megabytes more, in bytes, and the box shows what was saved.
TEST_P(ClipboardPageJourney, theHistorysLargestSizeIsCountedInMegabytes)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text("module.clipboard.name"));
    ASSERT_FALSE(row.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(row.center());

    const QString title = L::text("clipboard.prefs.memoryCap");
    const Accessible box = scrollIntoView(window, QStringLiteral("spin box"), title);
    ASSERT_FALSE(box.isNull());
    ASSERT_EQ(storedCap(), 314'572'800);
    const QString shown = QStringLiteral("315 MB");
    EXPECT_TRUE(journey->waitFor([&] { return box.text() == shown; }))
        << "the box reads \"" << box.text().toStdString() << "\", want \"" << shown.toStdString() << '"';
    // No other size of the cap beside it: neither the mebibytes the record was made in nor its byte count again.
    QStringList labels;
    for (const Accessible& label : detail(window).findAll([](const Accessible& a) {
             return a.role() == QStringLiteral("label") && a.has(AccessibleState::showing);
         }))
        labels << label.name() << label.text();
    EXPECT_FALSE(labels.contains(QStringLiteral("300")) || labels.contains(shown)) << labels.join(u'\n').toStdString();

    journey->display().click(box.center());
    ASSERT_TRUE(journey->waitFor([&] { return box.has(AccessibleState::focused); })) << box.describe().toStdString();
    ASSERT_TRUE(journey->display().keys(QStringLiteral("Up")));
    EXPECT_TRUE(journey->waitFor([&] { return storedCap() == 325'000'000; })) << storedCap();
    EXPECT_TRUE(journey->waitFor([&] { return box.text() == QStringLiteral("325 MB"); })) << box.text().toStdString();
    EXPECT_TRUE(journey->isRunning());
}

// A short copy makes a history of a few bytes, which the page's size of the history says in bytes, not "0 KB".
TEST_P(ClipboardPageJourney, aHistoryOfAFewBytesIsSaidInBytes)
{
    const Accessible window = startAgent(QV_AGENT_PATH);
    ASSERT_FALSE(window.isNull());
    const Accessible row = journey->waitFor(sidebar(window), kCheckBox, L::text("module.clipboard.name"));
    ASSERT_FALSE(row.isNull()) << journey->describe();
    ASSERT_TRUE(journey->waitFor([&] { return row.has(AccessibleState::sensitive); })) << journey->describe();
    journey->display().click(row.center());
    ASSERT_TRUE(copy(QStringLiteral("uma cópia · a copy"))) << journey->describe();

    // "1 item, " and the size.
    const QString counted = L::count("clipboard.prefs.usage", 1).arg(QString());
    QString said;
    EXPECT_TRUE(journey->waitFor([&] {
        const Accessible usage = detail(window).find(
            [&](const Accessible& a) { return a.role() == QStringLiteral("label") && a.name().startsWith(counted); });
        said = usage.name();
        return said.endsWith(QStringLiteral(" bytes"));
    })) << "the page says \""
        << said.toStdString() << '"';
    EXPECT_TRUE(journey->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, ClipboardPageJourney, qv::test::localeJourneyCases(),
                         qv::test::localeJourneyCaseName);

}  // namespace qv::agent::clipboardpagejourney
