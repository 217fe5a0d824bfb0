// A second launch of the text editor handing a file to the editor already running, when opening it takes a question:
// the whole program running, driven through the X server and read through the accessibility bus.
#include <QFile>
#include <QProcess>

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

}  // namespace
}  // namespace qv::notes
