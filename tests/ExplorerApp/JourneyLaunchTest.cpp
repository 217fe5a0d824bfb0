// Journeys of launching the built explorer with items to open: a file goes to its application, found as the user's
// desktop names it, and the explorer opens no window of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "ExplorerJourneySupport.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::explorerapp::journey {
namespace {

bool writeLaunchFixture(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A user runs "quorvelle-explorer" with a text file: the file opens in the user's default text viewer and no
// explorer window appears. Asked for a folder next, the explorer shows it in the only window it has.
TEST(ExplorerLaunchJourney, aFileGivenAtLaunchGoesToItsApplicationAndNoExplorerWindowOpens)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    const QString root = journey.folders().root();
    // The user's own viewer of plain text, their default for the type; it notes the file it was given.
    const QString viewed = root + QStringLiteral("/visto");
    const QByteArray viewer = FileNameCodec::encode(QString(root + QStringLiteral("/visor")));
    ASSERT_TRUE(writeLaunchFixture(FileNameCodec::decode(viewer),
                                   "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.part\" && mv \"$0.part\" '"
                                       + FileNameCodec::encode(viewed) + "'\n",
                                   true));
    ASSERT_TRUE(writeLaunchFixture(journey.folders().data() + QStringLiteral("/applications/journey-viewer.desktop"),
                                   "[Desktop Entry]\nType=Application\nName=Visor\nExec=" + viewer
                                       + " %f\nMimeType=text/plain;\n"));
    ASSERT_TRUE(writeLaunchFixture(journey.folders().config() + QStringLiteral("/mimeapps.list"),
                                   "[Default Applications]\ntext/plain=journey-viewer.desktop\n"));
    // Each folder asked for opens in a window of its own.
    const qv::test::ProcessResult stored =
        qv::test::runProgram(QVCTL_PATH,
                             {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("explorer.settings"),
                              QStringLiteral(R"({"openTarget":"newWindow"})")},
                             journey.environment());
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();

    const QString note = journey.home() + QStringLiteral("/nota de hoje ç.txt");
    ASSERT_TRUE(writeLaunchFixture(note, "texto\n"));
    const QString folder = journey.home() + QStringLiteral("/pasta");
    ASSERT_TRUE(QDir().mkpath(folder));

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {note})) << journey.problem().toStdString();
    ASSERT_TRUE(journey.waitForPath(viewed)) << journey.describe();
    QFile seen(viewed);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), FileNameCodec::encode(note));

    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {folder}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("pasta"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    EXPECT_EQ(journey.application().children().size(), 1) << journey.describe();
    EXPECT_EQ(journey.display().managedWindows(journey.pid()).size(), 1) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::explorerapp::journey
