// Journeys of launching the built explorer with items to open: a file goes to its application, found as the user's
// desktop names it, and the explorer opens no window of its own; a file that cannot be opened is told in an alert.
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

// A user runs "quorvelle-explorer" with a text file: the file opens in the user's default text viewer and no
// explorer window appears. Asked for a folder next, the explorer shows it in the only window it has.
TEST(ExplorerLaunchJourney, aFileGivenAtLaunchGoesToItsApplicationAndNoExplorerWindowOpens)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    // The user's own viewer of plain text, their default for the type; it notes the file it was given.
    const std::optional<QString> viewed = test::installTextViewer(journey);
    ASSERT_TRUE(viewed);
    // Each folder asked for opens in a window of its own.
    const qv::test::ProcessResult stored =
        qv::test::runProgram(QVCTL_PATH,
                             {QStringLiteral("prefs"), QStringLiteral("put"), QStringLiteral("explorer.settings"),
                              QStringLiteral(R"({"openTarget":"newWindow"})")},
                             journey.environment());
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();

    const QString note = journey.home() + QStringLiteral("/nota de hoje ç.txt");
    ASSERT_TRUE(test::writeJourneyFile(note, "texto\n"));
    const QString folder = journey.home() + QStringLiteral("/pasta");
    ASSERT_TRUE(QDir().mkpath(folder));

    ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {note})) << journey.problem().toStdString();
    ASSERT_TRUE(journey.waitForPath(*viewed)) << journey.describe();
    QFile seen(*viewed);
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

class ExplorerLaunchFailureJourney : public ::testing::TestWithParam<test::LanguageCase> {};

// A user runs "quorvelle-explorer" with a file that is not there, its name in non-ASCII text with a line feed and a
// byte that is not UTF-8: the explorer's window comes up with an alert, in the explorer's language, that names the
// whole path and says it does not exist. A file whose name is not UTF-8, handed over by a second launch, reaches the
// user's application under its exact bytes; one that is gone is told over the window as well.
TEST_P(ExplorerLaunchFailureJourney, aFileThatCannotBeOpenedIsToldInAnAlertNamingIt)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const test::LanguageCase& c = GetParam();
    const QString language = QString::fromLatin1(c.language);
    qv::test::Journey journey;
    c.apply(journey);
    const std::optional<QString> viewed = test::installTextViewer(journey);
    ASSERT_TRUE(viewed);
    const QByteArray home = FileNameCodec::encode(journey.home());
    test::ByteNames names(journey.home());
    ASSERT_TRUE(names.file("carta-\xe9.txt", 6));
    const auto missing = [&](const QString& shownPath) {
        return L::string(QStringLiteral("explorer.open.missing"), language).arg(shownPath);
    };
    // The alert, once it shows: its text is the accessible name of the box's label.
    const auto alertSaying = [&](const QString& message) {
        Accessible alert;
        (void)journey.waitFor([&] {
            alert = journey.application().find([&](const Accessible& object) { return object.name() == message; });
            return !alert.isNull() && alert.has(AccessibleState::showing);
        });
        return alert;
    };
    const auto dismiss = [&](const Accessible& alert) {
        return journey.display().keys(QStringLiteral("Return"))
               && journey.waitFor([&] { return !alert.has(AccessibleState::showing); });
    };

    ASSERT_TRUE(journey.start(QStringLiteral("/bin/sh"),
                              test::byteArgumentsVia(QV_EXPLORER_PATH, home + "/sumiu \xc3\xa7\nnota-\xe9.txt")))
        << journey.problem().toStdString();
    // The window at the start folder comes up beside the alert, which has the keyboard.
    ASSERT_TRUE(journey.waitFor([&] { return !windowsTitled(journey, QStringLiteral("home")).isEmpty(); }))
        << journey.describe();
    const Accessible first = alertSaying(missing(journey.home() + QStringLiteral("/sumiu ç\u240Anota-\uFFFD.txt")));
    ASSERT_FALSE(first.isNull()) << journey.describe();
    ASSERT_TRUE(dismiss(first)) << journey.describe();
    const Accessible window = journey.waitForWindow(QStringLiteral("home"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    const qv::test::ProcessResult handed = qv::test::runProgram(
        QStringLiteral("/bin/sh"), test::byteArgumentsVia(QV_EXPLORER_PATH, home + "/carta-\xe9.txt"),
        journey.environment());
    ASSERT_EQ(handed.exitCode, 0) << handed.err.toStdString();
    ASSERT_TRUE(journey.waitForPath(*viewed)) << journey.describe();
    QFile seen(*viewed);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), home + "/carta-\xe9.txt");

    const QString gone = journey.home() + QStringLiteral("/outra ç.txt");
    const qv::test::ProcessResult second = qv::test::runProgram(QV_EXPLORER_PATH, {gone}, journey.environment());
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const Accessible told = alertSaying(missing(gone));
    ASSERT_FALSE(told.isNull()) << journey.describe();
    ASSERT_TRUE(dismiss(told)) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
    EXPECT_EQ(journey.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, ExplorerLaunchFailureJourney, test::bothLanguages(), [](const auto& info) {
    std::string name = info.param.language;
    std::erase(name, '-');
    return name;
});

}  // namespace
}  // namespace qv::explorerapp::journey
