// An X server without XFixes announces no owner change: the selection reader finds them by asking for the owner and
// its TIMESTAMP, and the watcher's timer reads its counter.

#include <memory>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "Clipboard/PasteboardWatcher.h"
#include "ClipboardX11/SystemPasteboardReader.h"
#include "Common/SessionDisplay.h"
#include "Common/WaitUntil.h"
#include "QvTestPaths.h"

namespace qv::clipboard {
namespace polling {

using namespace std::chrono_literals;
using qv::test::waitUntil;

/// A private Xvfb of its own with XFixes turned off.
class ServerWithoutXFixes final {
public:
    ServerWithoutXFixes()
    {
        // -displayfd names the display once the server takes connections.
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-extension"),
                         QStringLiteral("XFIXES"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("320x240x24")});
        QByteArray out;
        waitUntil([&] {
            out += m_process.readAllStandardOutput();
            return out.contains('\n') || m_process.state() == QProcess::NotRunning;
        });
        if (out.contains('\n'))
            m_display = ':' + out.trimmed();
    }
    ~ServerWithoutXFixes()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_process;
    QByteArray m_display;
};

/// A qv-clipowner on the private server.
class PolledOwner final {
public:
    PolledOwner(const QByteArray& display, const QStringList& args)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        m_process.setProcessEnvironment(env);
        m_process.start(CLIPOWNER_PATH, args);
        m_started = waitForOwnership();
    }
    ~PolledOwner()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() const { return m_started; }
    /// Takes the selection again from the same window, at a later time.
    bool retake()
    {
        m_process.write("retake\n");
        return waitForOwnership();
    }

private:
    bool waitForOwnership()
    {
        return waitUntil([&] {
                   m_out += m_process.readAllStandardOutput();
                   return m_out.contains("owner ") || m_process.state() == QProcess::NotRunning;
               })
               && std::exchange(m_out, {}).contains("owner ");
    }

    QProcess m_process;
    QByteArray m_out;
    bool m_started = false;
};

TEST(OwnerPollingTest, WithoutXFixesEveryCopyIsFoundByAskingAndReadAtTheTimersTick)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    ServerWithoutXFixes server;
    ASSERT_FALSE(server.display().isEmpty()) << "Xvfb did not start";
    auto options = SystemPasteboardReader::defaultOptions();
    options.displayName = server.display();
    options.inactivityTimeout = 10s;
    options.overallTimeout = 60s;
    options.setupTimeout = 30s;
    auto started = SystemPasteboardReader::start({}, options);
    ASSERT_TRUE(started.has_value()) << qPrintable(started ? QString() : started.error());
    const std::shared_ptr<SystemPasteboardReader> reader = *started;

    PasteboardWatcher watcher(reader, 50ms, [] { return QDateTime::currentDateTimeUtc(); });
    QStringList texts;
    QObject::connect(&watcher, &PasteboardWatcher::captured, [&](const ClipboardItem& i) {
        const auto* text = std::get_if<payload::Text>(&i.payload());
        texts.append(text ? text->text : QString());
    });
    watcher.start();
    EXPECT_FALSE(watcher.isAnnounced());

    // One owner: this server (Xvfb without XFixes) fails as soon as a selection's owner is replaced or closes while
    // another client is connected. Each step waits for the one before to be seen: the test is about finding
    // changes, not pace.
    PolledOwner owner(server.display(),
                      {QStringLiteral("--text"), QStringLiteral("stamped ünï"), QStringLiteral("--timestamp")});
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 1; }));
    EXPECT_EQ(reader->changeCount(), 1);
    // A copy in the same window is known by its later TIMESTAMP alone.
    ASSERT_TRUE(owner.retake());
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 2; }));
    EXPECT_EQ(reader->changeCount(), 2);
    // Nothing more while nothing changes.
    for (int i = 0; i < 10; ++i) {
        QSignalSpy ticks(&watcher, &PasteboardWatcher::ticked);
        ASSERT_TRUE(ticks.wait(10000));
    }
    EXPECT_EQ(reader->changeCount(), 2);

    EXPECT_EQ(texts, (QStringList{QStringLiteral("stamped ünï"), QStringLiteral("stamped ünï")}));
    EXPECT_EQ(watcher.missedChanges(), 0);
}

}  // namespace polling
}  // namespace qv::clipboard
