#include <algorithm>
#include <memory>
#include <vector>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/PrivateBus.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"
#include "SessionTools.h"

namespace qv::clipboard {
namespace {

using qv::test::waitUntil;
using test::Lines;
using test::xdotool;

// The running agent with the clipboard module alone, on a bus and in folders of this test's own, with a text
// window in front. Everything goes through the X server: copies from another client, the hot key, typed keys.
class ClipboardAgentSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        if (qEnvironmentVariableIsEmpty("QV_TEST_SESSION"))
            GTEST_SKIP() << "runs inside scripts/test-session";
        QString problem;
        ASSERT_TRUE(qv::test::startPrivateSessionBus(&problem)) << problem.toStdString();
        ASSERT_TRUE(m_runtime.isValid() && m_config.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());

        // A window whose application name holds none of the typed letters: the query also matches the name of
        // the application a copy came from.
        m_text = std::make_unique<Lines>(TEXTWIN_PATH,
                                         QStringList{QStringLiteral("--class"), QStringLiteral("notepad,Notepad"),
                                                     QStringLiteral("--title"), QStringLiteral("notes ✎")});
        ASSERT_TRUE(waitUntil([&] { return m_text->textWindow() != 0; }));
        activateText();
    }

    void TearDown() override
    {
        (void)xdotool(QStringLiteral("keyup ctrl keyup alt keyup shift"));
        if (m_agent && m_agent->state() != QProcess::NotRunning) {
            m_agent->terminate();
            if (!m_agent->waitForFinished(15000)) {
                m_agent->kill();
                m_agent->waitForFinished(5000);
            }
        }
    }

    void activateText()
    {
        ASSERT_TRUE(xdotool(QStringLiteral("windowactivate --sync %1").arg(m_text->textWindow())));
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == m_text->textWindow() && m_text->has("focus-in"); }));
    }

    static quint32 activeWindow()
    {
        return test::run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed().toUInt();
    }

    void startAgent()
    {
        QProcess prefs;
        prefs.setProcessEnvironment(m_env);
        prefs.start(QVCTL_PATH, {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("rerur"),
                                 QStringLiteral(R"({"enabledModuleIDs":["clipboard"]})")});
        ASSERT_TRUE(prefs.waitForFinished(30000));
        ASSERT_EQ(prefs.exitCode(), 0) << prefs.readAllStandardError().toStdString();

        m_agent = std::make_unique<QProcess>();
        m_agent->setProcessEnvironment(m_env);
        m_agent->setReadChannel(QProcess::StandardError);
        m_agent->start(QV_AGENT_PATH, {});
        // Until the start is confirmed the state stays Starting, however far the agent has got meanwhile.
        ASSERT_TRUE(m_agent->waitForStarted(30000)) << qPrintable(m_agent->errorString());
        // The launch has started the enabled modules by then.
        ASSERT_TRUE(waitUntil([&] {
            m_agentLog += m_agent->readAllStandardError();
            return m_agentLog.contains("agente iniciado") || m_agent->state() == QProcess::NotRunning;
        })) << m_agentLog.constData();
        ASSERT_EQ(m_agent->state(), QProcess::Running) << m_agentLog.constData();
    }

    /// Copies each text from an owner of its own, once the agent has read the one before.
    void copy(const QStringList& texts)
    {
        for (const QString& text : texts) {
            m_owners.push_back(std::make_unique<Lines>(
                CLIPOWNER_PATH, QStringList{QStringLiteral("--no-map"), QStringLiteral("--text"), text}));
            Lines& owner = *m_owners.back();
            ASSERT_TRUE(waitUntil([&] {
                const QByteArrayList lines = owner.lines();
                return std::any_of(lines.begin(), lines.end(),
                                   [](const QByteArray& line) { return line.startsWith("sent "); });
            })) << text.toStdString();
        }
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_config;
    QProcessEnvironment m_env;
    std::unique_ptr<Lines> m_text;
    std::vector<std::unique_ptr<Lines>> m_owners;
    std::unique_ptr<QProcess> m_agent;
    QByteArray m_agentLog;
};

// Three copies in the agent's history and the text window in front: the panel opens at the pointer without taking
// the active window, typing narrows the list, and Return pastes the one item left into the text window.
TEST_F(ClipboardAgentSessionTest, TypingIntoThePanelNarrowsTheListAndReturnPastesTheItemLeft)
{
    startAgent();
    copy({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    activateText();

    ASSERT_TRUE(xdotool(QStringLiteral("mousemove 300 300")));
    const qsizetype focusOuts = m_text->count("focus-out");
    ASSERT_TRUE(xdotool(QStringLiteral("key ctrl+alt+v")));
    // The panel's keyboard grab takes the keys from the text window.
    ASSERT_TRUE(waitUntil([&] { return m_text->count("focus-out") > focusOuts; })) << m_agentLog.constData();
    EXPECT_EQ(activeWindow(), m_text->textWindow()) << "the panel activates nothing";

    ASSERT_TRUE(xdotool(QStringLiteral("type tw")));
    ASSERT_TRUE(xdotool(QStringLiteral("key Return")));
    EXPECT_TRUE(waitUntil([&] { return m_text->has(R"(text "two")"); })) << m_text->lines().join('\n').constData();
    EXPECT_FALSE(m_text->has(R"(text "three")"));
}

// Copies made in the session reach the running agent's history in order: each digit in its panel writes back the
// item at that place, newest first, and qvctl, watching the clipboard as any other program, reads what was written.
TEST_F(ClipboardAgentSessionTest, CopiesReachTheAgentsHistoryInTheOrderTheyWereMade)
{
    startAgent();
    const QStringList texts{QStringLiteral("première copie ✓"), QStringLiteral("zweite Kopie"),
                            QStringLiteral("third copy")};
    // One more copy after them: once its owner has sent it, the three before are in the history (an item is made on
    // the agent's main thread a moment after its owner sent it; the items keep the order of the copies).
    copy(texts + QStringList{QStringLiteral("a later copy")});
    Lines watch(
        QVCTL_PATH,
        {QStringLiteral("clipboard"), QStringLiteral("watch"), QStringLiteral("--interval"), QStringLiteral("20")},
        m_env);
    ASSERT_TRUE(watch.next(QStringLiteral("watching"), 0).has_value());
    // The oldest first: a choice writes an item back and leaves the history as it was. Place 1 is the later copy.
    for (qsizetype place = texts.size() + 1; place >= 2; --place) {
        SCOPED_TRACE(place);
        activateText();
        const qsizetype focusOuts = m_text->count("focus-out");
        ASSERT_TRUE(xdotool(QStringLiteral("key ctrl+alt+v")));
        ASSERT_TRUE(waitUntil([&] { return m_text->count("focus-out") > focusOuts; })) << m_agentLog.constData();
        const qsizetype seen = watch.objectsWith(QStringLiteral("preview")).size();
        const auto pastes = [&] {
            const QByteArrayList lines = m_text->lines();
            return std::count_if(lines.begin(), lines.end(),
                                 [](const QByteArray& line) { return line.startsWith("text "); });
        };
        const auto pastedBefore = pastes();
        ASSERT_TRUE(xdotool(QStringLiteral("key %1").arg(place)));
        const auto written = watch.next(QStringLiteral("preview"), seen);
        ASSERT_TRUE(written.has_value()) << watch.lines().join('\n').constData() << '\n'
                                         << m_text->lines().join('\n').constData() << '\n'
                                         << QByteArray(m_agentLog + m_agent->readAllStandardError()).constData();
        const QString expected = texts[texts.size() + 1 - place];
        EXPECT_EQ(written->value(QStringLiteral("preview")).toString(), expected);
        EXPECT_EQ(written->value(QStringLiteral("key")).toString(), test::keyOf(expected));
        // The choice is also pasted into the window in front; the next panel waits for it, since showing the panel
        // calls off a paste still waiting.
        ASSERT_TRUE(waitUntil([&] { return pastes() > pastedBefore; })) << m_text->lines().join('\n').constData();
    }
}

}  // namespace
}  // namespace qv::clipboard
