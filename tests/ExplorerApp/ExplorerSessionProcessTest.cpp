// The built explorer's window session and folder picker as the agent meets them: a relaunch after SIGTERM with
// "--qv-restore-windows", pick requests posted with qvctl, and the launch option. Observed through wmctrl, the
// explorer's log and the stored record read with qvctl. Every wait is for something to become true, with a bound.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ExplorerCore/PickFolderRequest.h"
#include "ExplorerProcessFixture.h"
#include "QuorvelleCore/Bus/BusNotificationCenter.h"
#include "QuorvelleCore/Bus/SessionToken.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/PrivateSessionBus.h"
#include "QuorvelleCore/Satellites/SatelliteLanguage.h"
#include "QuorvelleCore/Satellites/SatelliteWindowSession.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

constexpr int kSessionBound = 60000;
const QString kDomain = QStringLiteral("app.quorvelle.explorer");
const QString kPickName = QString::fromLatin1(explorer::PickFolderRequest::notificationName);

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

Finished runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(kSessionBound);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class ExplorerSessionProcessTest : public test::ExplorerProcessFixture {
protected:
    void SetUp() override
    {
        ExplorerProcessFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The picker's title is made of texts: one language for the explorer and for this test.
        SatelliteLanguage::apply(QStringLiteral("pt-BR"), [&](const QString& domain) {
            return UserDefaults::open(domain, path(QStringLiteral("config/quorvelle")));
        });
        m_pickerTitle = L::string(QStringLiteral("explorer.pickFolder.title.startFolder"), QStringLiteral("pt-BR"));
    }

    QString folder(const QString& name) const
    {
        const QString made = path(QStringLiteral("files/") + name);
        QDir().mkpath(made);
        return made;
    }
    std::shared_ptr<UserDefaults> explorerDomain() const
    {
        return UserDefaults::open(kDomain, path(QStringLiteral("config/quorvelle")));
    }

    /// Ends the explorer as the agent does, with SIGTERM; true once it left with 0.
    static bool terminate(QProcess* explorer)
    {
        ::kill(pid_t(explorer->processId()), SIGTERM);
        return explorer->waitForFinished(kSessionBound) && explorer->exitStatus() == QProcess::NormalExit
               && explorer->exitCode() == 0;
    }

    /// The explorer's log so far (its standard error).
    QString logOf(QProcess* explorer)
    {
        m_logs[explorer] += QString::fromUtf8(explorer->readAllStandardError());
        return m_logs[explorer];
    }

    Finished qvctl(const QStringList& arguments) const { return runToEnd(QVCTL_PATH, arguments, m_environment); }

    static QStringList windowLines()
    {
        return runToEnd(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).out.split(u'\n', Qt::SkipEmptyParts);
    }
    static qsizetype windowsTitled(const QString& title) { return windowLines().filter(title).size(); }
    /// Windows with the title that are no picker (a picker's title names its folder too).
    qsizetype browseWindowsTitled(const QString& title) const
    {
        qsizetype count = 0;
        for (const QString& line : windowLines().filter(title))
            count += line.contains(m_pickerTitle) ? 0 : 1;
        return count;
    }
    static bool waitForWindow(const QString& title)
    {
        return QTest::qWaitFor([&] { return windowsTitled(title) > 0; }, kSessionBound);
    }
    static std::string shown() { return windowLines().join(u'\n').toStdString(); }

    /// The session stored in the explorer's domain, read from outside with qvctl.
    std::optional<SatelliteWindowSession> storedSession() const
    {
        const Finished got = qvctl({QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("--domain"), kDomain,
                                    SatelliteWindowSession::defaultsKey});
        if (got.exitCode != 0)
            return std::nullopt;
        auto decoded = json::decodeBytes<SatelliteWindowSession>(got.out.trimmed().toUtf8());
        return decoded ? std::optional(std::move(*decoded)) : std::nullopt;
    }

    QString m_pickerTitle;
    std::map<QProcess*, QString> m_logs;
};

/// Each stored entry's folder, window and selection, frames left aside (the window manager places them).
QStringList entriesOf(const SatelliteWindowSession& session)
{
    QStringList entries;
    for (const SatelliteWindowSession::Window& window : session.windows)
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(window.url ? window.url->toLocalFile() : QStringLiteral("-"))
                           .arg(window.group)
                           .arg(window.isSelected));
    return entries;
}

// A group window with three tabs (the second selected) and a single window come back after SIGTERM and a relaunch
// with "--qv-restore-windows": the same two windows on screen, each showing its selected tab, and the same tabs in
// the record stored at the next quit, twice over.
TEST_F(ExplorerSessionProcessTest, windowsAndTabsComeBackAfterSigtermAndARelaunch)
{
    const QStringList tabs{folder(QStringLiteral("aba um")), folder(QStringLiteral("aba dois ç")),
                           folder(QStringLiteral("aba três"))};
    const QString single = folder(QStringLiteral("janela só"));
    SatelliteWindowSession session;
    session.savedAt = WallClock::now();
    for (qsizetype i = 0; i < 3; ++i) {
        SatelliteWindowSession::Window tab;
        tab.url = QUrl::fromLocalFile(tabs[i]);
        tab.frame = QRectF(60, 80, 900, 600);
        tab.isSelected = i == 1;
        session.windows.append(tab);
    }
    SatelliteWindowSession::Window alone;
    alone.url = QUrl::fromLocalFile(single);
    alone.frame = QRectF(400, 300, 800, 500);
    alone.group = 1;
    alone.isSelected = true;
    session.windows.append(alone);
    session.save(*explorerDomain());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QProcess* explorer = launch({SatelliteWindowSession::restoreArgument});
        ASSERT_TRUE(waitForWindow(QStringLiteral("aba dois ç"))) << shown();
        ASSERT_TRUE(waitForWindow(QStringLiteral("janela só"))) << shown();
        // One window for the group: its other tabs are no windows of their own.
        EXPECT_EQ(windowsTitled(QStringLiteral("aba um")), 0) << shown();
        EXPECT_EQ(windowsTitled(QStringLiteral("aba três")), 0) << shown();
        EXPECT_EQ(windowsTitled(QStringLiteral("aba dois ç")), 1) << shown();
        ASSERT_TRUE(terminate(explorer));
        const auto stored = storedSession();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(entriesOf(*stored), entriesOf(session));
    }
}

// A session saved longer ago than its age window is left aside: the relaunch opens its one default window.
TEST_F(ExplorerSessionProcessTest, aStaleSessionIsNotRestored)
{
    SatelliteWindowSession session;
    session.savedAt = WallClock::now() - std::chrono::seconds(700);
    SatelliteWindowSession::Window window;
    window.url = QUrl::fromLocalFile(folder(QStringLiteral("antiga")));
    window.isSelected = true;
    session.windows.append(window);
    session.save(*explorerDomain());
    QProcess* explorer = launch({SatelliteWindowSession::restoreArgument});
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseWindowsTitled(QStringLiteral("home")) == 1; }, kSessionBound))
        << shown();
    EXPECT_EQ(windowsTitled(QStringLiteral("antiga")), 0) << shown();
    ASSERT_TRUE(terminate(explorer));
}

// Posted with qvctl, a signed request opens one picker and a second only raises it (logged); unsigned and forged
// requests, posted first, do nothing. A picker open at quit is not saved.
TEST_F(ExplorerSessionProcessTest, signedRequestsOpenOnePickerAndOthersDoNothing)
{
    ASSERT_EQ(qvctl({QStringLiteral("token"), QStringLiteral("rotate")}).exitCode, 0);
    const QString browsed = folder(QStringLiteral("navegada"));
    QProcess* explorer = launch({browsed});
    ASSERT_TRUE(waitForWindow(QStringLiteral("navegada"))) << shown();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kDomain).value(); }, kSessionBound));

    const QString payload = QStringLiteral(R"({"target":"explorer.startFolder"})");
    // Unsigned, straight onto the bus, and signed with a key that is not the session's.
    QDBusMessage unsignedRequest = QDBusMessage::createSignal(
        BusNotificationCenter::path, BusNotificationCenter::interface, BusNotificationCenter::member);
    unsignedRequest << kPickName << payload;
    ASSERT_TRUE(QDBusConnection::sessionBus().send(unsignedRequest));
    const auto forgedKey = SessionToken::fromBytes(QByteArray(SessionToken::byteCount, 'f'));
    ASSERT_TRUE(
        SignedChannel::fixed(forgedKey, BusNotificationCenter::session())
            .post(kPickName, explorer::PickFolderRequest::userInfo(explorer::PickFolderRequest::Target::startFolder)));
    ASSERT_TRUE(BusNotificationCenter::session()->sync());

    ASSERT_EQ(qvctl({QStringLiteral("notify"), QStringLiteral("post"), kPickName, payload}).exitCode, 0);
    ASSERT_TRUE(waitForWindow(m_pickerTitle)) << shown();
    ASSERT_EQ(qvctl({QStringLiteral("notify"), QStringLiteral("post"), kPickName, payload}).exitCode, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return logOf(explorer).contains(QStringLiteral("seletor já aberto para explorer.startFolder")); },
        kSessionBound))
        << logOf(explorer).toStdString();
    EXPECT_EQ(windowsTitled(m_pickerTitle), 1) << shown();
    EXPECT_EQ(logOf(explorer).count(QStringLiteral("pedido por notificação: explorer.startFolder, pronto=true")), 2)
        << logOf(explorer).toStdString();
    EXPECT_EQ(logOf(explorer).count(QStringLiteral("seletor aberto para explorer.startFolder")), 1);

    ASSERT_TRUE(terminate(explorer));
    const auto stored = storedSession();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(entriesOf(*stored), QStringList{QStringLiteral("%1 0 1").arg(browsed)});
}

// "--pick-folder" with the start-folder target alone opens only the picker, even where a folder of the target's
// name stands in the working folder; an unknown target is ignored and the default window opens.
TEST_F(ExplorerSessionProcessTest, theLaunchOptionOpensOnlyThePickerAndAnUnknownTargetIsIgnored)
{
    QDir().mkpath(path(QStringLiteral("cwd/explorer.startFolder")));
    QDir().mkpath(path(QStringLiteral("cwd/explorer.nada")));
    QProcess* explorer = launch({QStringLiteral("--pick-folder"), QStringLiteral("explorer.startFolder")});
    ASSERT_TRUE(waitForWindow(m_pickerTitle)) << shown();
    EXPECT_EQ(windowsTitled(QStringLiteral("explorer.startFolder")), 0) << shown();
    EXPECT_EQ(browseWindowsTitled(QStringLiteral("home")), 0) << shown();
    EXPECT_TRUE(logOf(explorer).contains(QStringLiteral("pedido por argumento de lançamento: explorer.startFolder")));
    ASSERT_TRUE(terminate(explorer));

    explorer = launch({QStringLiteral("--pick-folder"), QStringLiteral("explorer.nada")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return browseWindowsTitled(QStringLiteral("home")) == 1; }, kSessionBound))
        << shown();
    EXPECT_EQ(windowsTitled(QStringLiteral("explorer.nada")), 0) << shown();
    EXPECT_EQ(windowsTitled(m_pickerTitle), 0) << shown();
    ASSERT_TRUE(terminate(explorer));
}

}  // namespace
}  // namespace qv::explorerapp
