// A second launch of the text editor handing a file to the editor already running, when opening it takes a question:
// the whole program running, driven through the X server and read through the accessibility bus.
#include <csignal>

#include <sys/types.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "NotesCore/LargeFileGuard.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

// With the editor open on a small note, a user runs the editor again on a file large enough to be asked about. The
// second launch hands the file over and ends at once with status 0 while the running editor asks; the question
// answered, the editor goes on as before.
TEST(NotesHandOverJourney, aSecondLaunchEndsWhileTheEditorAsksAboutALargeFile)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString small = journey.home() + QStringLiteral("/small.txt");
    const QString large = journey.home() + QStringLiteral("/large.txt");
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("a short note\n"), 13);
        // Sparse: only its size is read before the question.
        QFile big(large);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(LargeFileGuard::warnBytes + 1024));
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {small})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("small.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    QProcess second;
    second.setProcessEnvironment(journey.environment());
    second.setWorkingDirectory(journey.home());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QV_NOTES_PATH, {large});
    ASSERT_TRUE(second.waitForStarted());
    // Bounded only for a failing test; the second launch ends as soon as the file was handed over.
    ASSERT_TRUE(second.waitForFinished(int(qv::test::Journey::kBound.count()))) << journey.describe();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();

    const Accessible cancel = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("push button") && a.name() == in("notes.alert.cancel")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(cancel.isNull()) << journey.describe();
    journey.display().click(cancel.center());
    ASSERT_TRUE(journey.waitFor([&] { return !cancel.has(AccessibleState::showing); })) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The editor is ended (SIGTERM) while a long text arrives in it, and the user runs the editor again on another file at
// once. The file is not handed to the editor that is going away: the second launch waits for it to end, then opens
// the file itself and goes on as the editor.
TEST(NotesHandOverJourney, aSecondLaunchWhileTheEditorEndsOpensTheFileItself)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString small = journey.home() + QStringLiteral("/small.txt");
    const QString longText = journey.home() + QStringLiteral("/long.txt");
    {
        QFile file(small);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("a short note\n"), 13);
        // 50 MB of lines, under the size that is asked about.
        QFile text(longText);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArrayLiteral("a line of a long text, long enough to take its time to arrive\n");
        QByteArray block;
        while (block.size() < (qsizetype(1) << 20))
            block += line;
        for (qint64 written = 0; written < 50'000'000; written += block.size())
            ASSERT_EQ(text.write(block), block.size());
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {longText})) << journey.problem().toStdString();
    ASSERT_FALSE(journey.waitForWindow(QStringLiteral("long.txt")).isNull()) << journey.describe();

    ASSERT_EQ(::kill(pid_t(journey.pid()), SIGTERM), 0);
    QProcess second;
    second.setProcessEnvironment(journey.environment());
    second.setWorkingDirectory(journey.home());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QV_NOTES_PATH, {small});
    ASSERT_TRUE(second.waitForStarted());
    const auto stopSecond = qScopeGuard([&] {
        second.terminate();
        second.waitForFinished(int(qv::test::Journey::kBound.count()));
    });
    const auto showsSmall = [&] {
        const Accessible application = journey.accessibility().application(second.processId());
        if (application.isNull())
            return false;
        for (const Accessible& window : application.children())
            if (window.name() == QStringLiteral("small.txt"))
                return true;
        return false;
    };
    // A second launch that ended (with the file handed to an editor that never opened it, or refused) ends the wait
    // only at the bound.
    EXPECT_TRUE(journey.waitFor(showsSmall)) << second.readAll().toStdString() << journey.describe();
    EXPECT_EQ(second.state(), QProcess::Running) << second.exitCode();
    EXPECT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
}

}  // namespace
}  // namespace qv::notes
