// What the editor keeps between launches: the tabs of the session and the recent files, with names as files have
// them. The whole program running, driven through the X server and read through the accessibility bus.
#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include "Common/ByteArguments.h"
#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString said(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

// Through the name's own bytes: QFile would write a name that is not UTF-8 as another.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

[[nodiscard]] bool startNotes(qv::test::Journey& journey, const QStringList& arguments)
{
    const qv::test::ProgramLine line = qv::test::withByteArguments(QV_NOTES_PATH, arguments);
    return journey.start(line.program, line.arguments);
}

// The names of the page tabs shown in the program's windows.
QStringList tabNames(const Accessible& application)
{
    QStringList names;
    for (const Accessible& tab : application.findAll([](const Accessible& a) {
             return a.role() == QStringLiteral("page tab") && a.has(AccessibleState::showing);
         }))
        names << tab.name();
    return names;
}

// A user opens two files, one named with accented letters and one whose name holds bytes that are no UTF-8 and a
// line feed, and quits; started again, the editor shows both tabs with their names.
TEST(NotesSessionJourney, twoFilesOpenAtTheEndAreBothBackWithTheirNamesAtTheNextLaunch)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString accented = QStringLiteral("na\u00efve caf\u00e9.txt");
    const QString odd = FileNameCodec::decode(QByteArrayLiteral("r\xe9sum\xe9\nlist.txt"));
    const QStringList paths{QDir(journey.home()).filePath(accented), QDir(journey.home()).filePath(odd)};
    ASSERT_TRUE(writeFile(paths[0], "first\n"));
    ASSERT_TRUE(writeFile(paths[1], "second\n"));
    // On one line: the line feed as its picture, or its caret notation where no installed font draws the picture.
    const QString displayed = FileNameCodec::displayed(odd);
    const QStringList oddShown{ControlPictures::onOneLine(displayed),
                               QString(displayed).replace(u'\n', QStringLiteral("^J"))};
    // QTemporaryDir would not find the name that is not UTF-8 to remove it.
    const auto removeOdd = qScopeGuard([&] { ::unlink(FileNameCodec::encode(paths[1]).constData()); });

    ASSERT_TRUE(startNotes(journey, paths)) << journey.problem().toStdString();
    const auto bothShown = [&] {
        const QStringList names = tabNames(journey.application());
        return names.contains(accented) && (names.contains(oddShown[0]) || names.contains(oddShown[1]));
    };
    ASSERT_TRUE(journey.waitFor(bothShown)) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);

    ASSERT_TRUE(startNotes(journey, {})) << journey.problem().toStdString();
    EXPECT_TRUE(journey.waitFor(bothShown)) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// The names of the page tabs shown, left to right as they stand on the screen.
QStringList tabsLeftToRight(const Accessible& application)
{
    return qv::test::shownLeftToRight(application, QStringLiteral("page tab"));
}

// A user names three files on the command line: they open as tabs in that order, the first one shown.
TEST(NotesSessionJourney, filesNamedAtLaunchOpenInTheOrderNamed)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QStringList names{QStringLiteral("zebra.txt"), QStringLiteral("\u00e1gua.txt"), QStringLiteral("meio.txt")};
    QStringList paths;
    for (const QString& name : names) {
        paths << QDir(journey.home()).filePath(name);
        ASSERT_TRUE(writeFile(paths.last(), name.toUtf8() + '\n'));
    }
    ASSERT_TRUE(startNotes(journey, paths)) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(names.first());
    ASSERT_FALSE(window.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return tabsLeftToRight(journey.application()) == names; }))
        << tabsLeftToRight(journey.application()).join(u'|').toStdString() << "\n"
        << journey.describe();
    EXPECT_EQ(window.name(), names.first());
    EXPECT_TRUE(journey.isRunning());
}

// A user opens a file and quits, opens the same file from the command line and quits again: the next launch shows
// the file in one tab, not once for each session it was open in.
TEST(NotesSessionJourney, aFileOpenInTwoSessionsComesBackInOneTab)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString name = QStringLiteral("ol\u00e1.txt");
    const QString path = QDir(journey.home()).filePath(name);
    ASSERT_TRUE(writeFile(path, "uma vez\n"));
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "the first session" : "the second session");
        ASSERT_TRUE(startNotes(journey, {path})) << journey.problem().toStdString();
        ASSERT_TRUE(journey.waitFor([&] { return tabNames(journey.application()) == QStringList{name}; }))
            << journey.describe();
        EXPECT_EQ(journey.quit(), 0);
    }

    ASSERT_TRUE(startNotes(journey, {})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(name);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    // The launch has made all its tabs once its window is active.
    EXPECT_EQ(tabNames(journey.application()), QStringList{name}) << journey.describe();
    EXPECT_EQ(journey.application()
                  .findAll([](const Accessible& a) {
                      return a.role() == QStringLiteral("page tab list") && a.has(AccessibleState::showing);
                  })
                  .size(),
              1)
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user types into a note holding a euro sign, picks Latin-1 for it in the status bar and saves: the save fails and
// says so. The user then quits: the editor ends (the failed save does not hold every later quit back), and the next
// launch shows the note's unsaved text again.
TEST(NotesSessionJourney, aSaveThatFailedBeforeDoesNotKeepTheEditorFromQuitting)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString name = QStringLiteral("pre\u00e7o.txt");
    const QString path = QDir(journey.home()).filePath(name);
    ASSERT_TRUE(writeFile(path, "5 \xe2\x82\xac\n"));
    ASSERT_TRUE(startNotes(journey, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(name);
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const auto editorText = [&] {
        return journey.waitFor(journey.application(), [](const Accessible& a) {
            return a.role() == QStringLiteral("text") && a.name() == said("notes.window.title")
                   && a.has(AccessibleState::showing) && a.has(AccessibleState::focused);
        });
    };
    const Accessible text = editorText();
    ASSERT_FALSE(text.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("novo ")));
    const QString typed = QStringLiteral("novo 5 \u20ac\n");
    ASSERT_TRUE(journey.waitFor([&] { return text.text() == typed; })) << journey.describe();

    const Accessible encodings = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == QStringLiteral("combo box") && a.name() == said("notes.encoding.utf8")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(encodings.isNull()) << journey.describe();
    journey.display().click(encodings.center());
    const Accessible latin1 = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("list item") && a.name() == said("notes.encoding.isoLatin1")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(latin1.isNull()) << journey.describe();
    journey.display().click(latin1.center());
    ASSERT_TRUE(journey.waitFor([&] { return encodings.name() == said("notes.encoding.isoLatin1"); }))
        << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {said("notes.menu.file"), said("notes.menu.save")}))
        << journey.describe();
    const Accessible ok = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("push button") && a.name() == said("notes.alert.ok")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(ok.isNull()) << journey.describe();
    journey.display().click(ok.center());
    ASSERT_TRUE(journey.waitFor([&] { return !ok.has(AccessibleState::showing); })) << journey.describe();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("5 \xe2\x82\xac\n"));

    EXPECT_EQ(journey.quit(), 0) << journey.describe();

    ASSERT_TRUE(startNotes(journey, {})) << journey.problem().toStdString();
    const Accessible again = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == said("notes.window.title")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(again.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return again.text() == typed; }))
        << "the text reads \"" << again.text().toStdString() << "\"";
    EXPECT_TRUE(journey.isRunning());
}

// A user opens a file: it is listed under Open Recent. A file that cannot be opened (handed over by a second launch,
// gone before it is read) is told about and never listed.
TEST(NotesSessionJourney, anOpenedFileIsListedAsRecentAndAFailedOpenIsNot)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString opened = QDir(journey.home()).filePath(QStringLiteral("r\u00e9sum\u00e9.txt"));
    const QString gone = QDir(journey.home()).filePath(QStringLiteral("gone.txt"));
    ASSERT_TRUE(writeFile(opened, "kept\n"));
    ASSERT_TRUE(startNotes(journey, {opened})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("r\u00e9sum\u00e9.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    QProcess second;
    second.setProcessEnvironment(journey.environment());
    second.setWorkingDirectory(journey.home());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QV_NOTES_PATH, {gone});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(second.waitForFinished(int(qv::test::Journey::kBound.count()))) << journey.describe();
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    const Accessible ok = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("push button") && a.name() == said("notes.alert.ok")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(ok.isNull()) << journey.describe();
    ASSERT_TRUE(journey.application().find([&](const Accessible& a) {
        return a.name().contains(said("notes.alert.openFailed.title")) && a.has(AccessibleState::showing);
    })) << journey.describe();
    journey.display().click(ok.center());
    ASSERT_TRUE(journey.waitFor([&] { return !ok.has(AccessibleState::showing); })) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {said("notes.menu.file"), said("notes.menu.recents")}))
        << journey.describe();
    const auto listed = [&](const QString& name) {
        return !journey.application()
                    .find([&](const Accessible& a) {
                        return a.role() == QStringLiteral("menu item") && a.name() == name
                               && a.has(AccessibleState::showing);
                    })
                    .isNull();
    };
    const Accessible clear = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == QStringLiteral("menu item") && a.name() == said("notes.menu.recents.clear")
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(clear.isNull()) << journey.describe();
    EXPECT_TRUE(listed(QStringLiteral("r\u00e9sum\u00e9.txt"))) << journey.describe();
    EXPECT_FALSE(listed(QStringLiteral("gone.txt"))) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Escape")));
    EXPECT_TRUE(journey.isRunning());
}

// Tabs kept from the last session whose files are gone or have become folders: the next launch shows the tabs it can
// and one notice that names the others and says why; their drafts stay, so the launch after tells of them again.
TEST(NotesSessionJourney, keptTabsWhoseFilesCannotBeReadAgainAreNamedInOneNotice)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QDir home(journey.home());
    const QString kept = home.filePath(QStringLiteral("kept.txt"));
    const QString odd = home.filePath(FileNameCodec::decode(QByteArrayLiteral("r\xe9sum\xe9\nlist.txt")));
    const QString accented = home.filePath(QStringLiteral("caf\u00e9.txt"));
    for (const QString& path : {kept, odd, accented})
        ASSERT_TRUE(writeFile(path, "kept for later\n"));
    const auto removeOdd = qScopeGuard([&] { ::unlink(FileNameCodec::encode(odd).constData()); });

    ASSERT_TRUE(startNotes(journey, {kept, odd, accented})) << journey.problem().toStdString();
    ASSERT_TRUE(journey.waitFor([&] { return tabNames(journey.application()).size() == 3; })) << journey.describe();
    EXPECT_EQ(journey.quit(), 0);
    ASSERT_EQ(::unlink(FileNameCodec::encode(odd).constData()), 0);
    ASSERT_TRUE(QFile::remove(accented));
    ASSERT_TRUE(QDir().mkdir(accented));

    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch == 0 ? "the launch after" : "the launch after that");
        ASSERT_TRUE(startNotes(journey, {})) << journey.problem().toStdString();
        const Accessible notice = journey.waitFor(journey.application(), [&](const Accessible& a) {
            return a.name() == said("notes.reopenFailed.title") && a.role() == QStringLiteral("label")
                   && a.has(AccessibleState::showing) && a.description().contains(said("notes.error.textFile.missing"));
        });
        ASSERT_FALSE(notice.isNull()) << journey.describe();
        const QString text = notice.description();
        EXPECT_EQ(text.count(u'\n'), 1) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("caf\u00e9.txt"))) << text.toStdString();
        EXPECT_TRUE(text.contains(said("notes.error.textFile.notRegularFile"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("list.txt")) && text.contains(QStringLiteral("r\ufffdsum\ufffd")))
            << text.toStdString();
        // One notice for both files.
        EXPECT_EQ(journey.application()
                      .findAll([&](const Accessible& a) {
                          return a.name() == said("notes.reopenFailed.title") && a.role() == QStringLiteral("label")
                                 && a.has(AccessibleState::showing)
                                 && a.description().contains(said("notes.error.textFile.notRegularFile"));
                      })
                      .size(),
                  1)
            << journey.describe();
        EXPECT_EQ(tabNames(journey.application()), QStringList{QStringLiteral("kept.txt")}) << journey.describe();
        EXPECT_EQ(journey.quit(), 0);
    }
}

}  // namespace
}  // namespace qv::notes
