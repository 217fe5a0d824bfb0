// Typing into the text editor as a user does, and how its tabs and windows name files: the whole program running,
// driven through the X server and read through the accessibility bus.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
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

QString saidInTyping(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

bool writeNote(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The editor's text in `window`, once it shows.
Accessible editorTextIn(qv::test::Journey& journey, const Accessible& window)
{
    return journey.waitFor(window, [](const Accessible& a) {
        return a.role() == QStringLiteral("text") && a.name() == saidInTyping("notes.window.title")
               && a.has(AccessibleState::showing) && a.has(AccessibleState::multiLine);
    });
}

// A user types text with characters beyond the basic plane, an emoji and a mathematical letter, into a note, and
// then selects a word and types an emoji over it: every character reaches the text, in place of the selection.
TEST(NotesTypingJourney, charactersBeyondTheBasicPlaneAreTypedLikeAnyOther)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/emoji.txt");
    ASSERT_TRUE(writeNote(path, ""));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("emoji.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible text = editorTextIn(journey, window);
    ASSERT_FALSE(text.isNull()) << journey.describe();

    const QString typed = QStringLiteral("Ol\u00e1 \U0001F600 \U0001D49C fim");
    ASSERT_TRUE(journey.display().type(typed));
    EXPECT_TRUE(journey.waitFor([&] { return text.text() == typed; }))
        << "the text reads \"" << text.text().toStdString() << "\"";

    // "fim" selected from its end, three characters back.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(journey.display().keys(QStringLiteral("shift+Left")));
    ASSERT_TRUE(journey.display().type(QStringLiteral("\U0001F680")));
    const QString replaced = QStringLiteral("Ol\u00e1 \U0001F600 \U0001D49C \U0001F680");
    EXPECT_TRUE(journey.waitFor([&] { return text.text() == replaced; }))
        << "the text reads \"" << text.text().toStdString() << "\"";
    EXPECT_TRUE(journey.isRunning());
}

// A user changes a note's line ending in the status bar's pop-up and types on: the keys reach the text, as they do
// after any click in the bar, and the Edit menu still acts on the text.
TEST(NotesTypingJourney, aPickInTheStatusBarLeavesTheKeysWithTheText)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/linhas.txt");
    ASSERT_TRUE(writeNote(path, "abc\n"));
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("linhas.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const Accessible text = editorTextIn(journey, window);
    ASSERT_FALSE(text.isNull()) << journey.describe();
    ASSERT_TRUE(journey.waitFor([&] { return text.has(AccessibleState::focused); })) << journey.describe();

    const QString lf = saidInTyping("notes.lineEnding.lf");
    const QString crlf = saidInTyping("notes.lineEnding.crlf");
    const Accessible endings = journey.waitFor(window, [&](const Accessible& a) {
        return a.role() == QStringLiteral("combo box") && a.name() == lf && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(endings.isNull()) << journey.describe();
    journey.display().click(endings.center());
    const Accessible choice = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("list item") && a.name() == crlf && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(choice.isNull()) << journey.describe();
    journey.display().click(choice.center());
    // Picked, and the pop-up's list gone.
    ASSERT_TRUE(journey.waitFor([&] {
        return endings.name() == crlf && endings.find([](const Accessible& a) {
                                                return a.role() == QStringLiteral("list")
                                                       && a.has(AccessibleState::showing);
                                            }).isNull();
    })) << journey.describe();

    ASSERT_TRUE(journey.display().type(QStringLiteral("x")));
    EXPECT_TRUE(journey.waitFor([&] { return text.text() == QStringLiteral("xabc\n"); }))
        << "the text reads \"" << text.text().toStdString() << "\"\n"
        << journey.describe();
    EXPECT_TRUE(text.has(AccessibleState::focused)) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user opens a file whose name holds a byte that is no UTF-8 and a line feed: its tab and its window's title show
// the name on one line, the line feed as its picture.
TEST(NotesTypingJourney, aFileNameWithALineFeedStaysOnOneLineInItsTabAndTitle)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString odd = FileNameCodec::decode(QByteArrayLiteral("caf\xc3\xa9 \xff\nlinha.txt"));
    const QString path = QDir(journey.home()).filePath(odd);
    {
        const int fd =
            ::open(FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "texto\n", 6), 6);
        ASSERT_EQ(::close(fd), 0);
    }
    const auto removeOdd = qScopeGuard([&] { ::unlink(FileNameCodec::encode(path).constData()); });
    const QString shown = FileNameCodec::displayed(odd);
    // The line feed's picture, or its caret notation where no installed font draws the picture.
    const QStringList oneLine{ControlPictures::onOneLine(shown), QString(shown).replace(u'\n', QStringLiteral("^J"))};

    const qv::test::ProgramLine line = qv::test::withByteArguments(QV_NOTES_PATH, {path});
    ASSERT_TRUE(journey.start(line.program, line.arguments)) << journey.problem().toStdString();
    const Accessible tab = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.role() == QStringLiteral("page tab") && a.name().contains(QStringLiteral("linha.txt"))
               && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(tab.isNull()) << journey.describe();
    EXPECT_TRUE(oneLine.contains(tab.name())) << "the tab is named \"" << tab.name().toStdString() << "\"";

    QString title;
    const auto titled = [&] {
        for (quint32 window : journey.display().managedWindows(journey.pid())) {
            title = journey.display().textProperty(window, "_NET_WM_NAME");
            if (title.contains(QStringLiteral("linha.txt")))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(journey.waitFor(titled)) << journey.describe();
    EXPECT_TRUE(oneLine.contains(title)) << "the window is titled \"" << title.toStdString() << "\"";
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
