// The text editor's Open dialog, the suite's shared file dialog: a folder whose files are named with bytes that are
// not UTF-8 and a line feed (Qt's own listing leaves such names out), and several files chosen at once, picked in the
// list or typed in quotes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include <QFileInfo>
#include <QScopeGuard>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

QString in(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

bool writeBytes(const QByteArray& path, const QByteArray& text)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    return ::close(fd) == 0 && written;
}

// The names of the page tabs shown, left to right as they stand on the screen.
QStringList shownTabs(const Accessible& application)
{
    return qv::test::shownLeftToRight(application, QStringLiteral("page tab"));
}

// The editor showing `start` (a file in the home folder), its Open dialog open on the folder `folder`, typed into the
// name field; the dialog and its name field.
struct OpenDialog {
    Accessible window;
    Accessible dialog;
    Accessible field;
};

std::optional<OpenDialog> openDialogOn(qv::test::Journey& journey, const QString& start, const QString& folder)
{
    if (!journey.start(QV_NOTES_PATH, {start}))
        return std::nullopt;
    OpenDialog open;
    open.window = journey.waitForWindow(QFileInfo(start).fileName());
    if (open.window.isNull() || !journey.chooseMenuItem(open.window, {in("notes.menu.file"), in("notes.menu.open")}))
        return std::nullopt;
    open.dialog = journey.waitFor(journey.application(), [](const Accessible& a) {
        return a.role() == u"dialog" && a.name() == in("notes.menu.open") && a.has(AccessibleState::showing);
    });
    if (open.dialog.isNull())
        return std::nullopt;
    open.field = journey.waitFor(
        open.dialog, [](const Accessible& a) { return a.role() == u"text" && a.has(AccessibleState::focused); });
    if (open.field.isNull() || !journey.display().type(folder)
        || !journey.waitFor([&] { return open.field.text() == folder; })
        || !journey.display().keys(QStringLiteral("Return")))
        return std::nullopt;
    // The folder is shown once its path has left the field.
    if (!journey.waitFor([&] { return open.field.text().isEmpty(); }))
        return std::nullopt;
    return open;
}

// A user types the path of a folder into the Open dialog's name field and presses Return: the folder's file named
// with a byte that is not UTF-8 and a line feed is listed, and choosing it opens it. File > Open… again starts
// in that folder, the file listed there too.
TEST(NotesOpenDialogNamesJourney, aFolderReachedByItsTypedPathListsEveryNameAndIsWhereTheNextDialogStarts)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString start = journey.home() + QStringLiteral("/início.txt");
    const QString folder = journey.home() + QStringLiteral("/Notas de férias");
    const QByteArray odd = FileNameCodec::encode(folder) + QByteArray("/nota \xe9\nnova.txt");
    ASSERT_EQ(::mkdir(FileNameCodec::encode(folder).constData(), 0700), 0);
    const auto removeOdd = qScopeGuard([&] { ::unlink(odd.constData()); });
    for (const auto& [path, text] :
         {std::pair{FileNameCodec::encode(start), QByteArray("começo\n")},
          std::pair{FileNameCodec::encode(QString(folder + QStringLiteral("/a nota.txt"))), QByteArray("primeira\n")},
          std::pair{odd, QByteArray("conteúdo estranho\n")}}) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ASSERT_EQ(::close(fd), 0);
    }
    // Listed as the dialog shows names (the byte as U+FFFD); the tab shows the line feed as its picture.
    const QString listed = FileNameCodec::displayed(FileNameCodec::decode(QByteArray("nota \xe9\nnova.txt")));
    const QString tab = QString::fromUtf8("nota \xEF\xBF\xBD\xE2\x90\x8Anova.txt");

    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {start})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("início.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    const auto openDialog = [&] {
        return journey.waitFor(journey.application(), [](const Accessible& a) {
            return a.role() == u"dialog" && a.name() == in("notes.menu.open") && a.has(AccessibleState::showing);
        });
    };
    const auto row = [&](const Accessible& dialog) {
        return journey.waitFor(dialog, [&](const Accessible& a) {
            return a.role() == u"tree item" && a.name() == listed && a.has(AccessibleState::showing);
        });
    };

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const Accessible dialog = openDialog();
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    const Accessible field = journey.waitFor(
        dialog, [](const Accessible& a) { return a.role() == u"text" && a.has(AccessibleState::focused); });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(folder));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == folder; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    const Accessible file = row(dialog);
    ASSERT_FALSE(file.isNull()) << "want \"" << listed.toStdString() << "\" listed\n" << journey.describe();
    // By keys (a dialog's extents on the bus lag behind its frame): from the name field back to the list, past
    // the folder's first file to this one.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(journey.waitFor([&] { return !field.has(AccessibleState::focused); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Down")));
    ASSERT_TRUE(journey.waitFor([&] { return file.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    ASSERT_TRUE(journey.waitFor([&] { return window.name() == tab; })) << "want \"" << tab.toStdString() << "\"\n"
                                                                       << journey.describe();
    const Accessible text = journey.waitFor(window, [](const Accessible& a) {
        return a.role() == u"text" && a.has(AccessibleState::showing) && a.has(AccessibleState::focused);
    });
    ASSERT_FALSE(text.isNull()) << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return text.text() == QStringLiteral("conteúdo estranho\n"); }))
        << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const Accessible again = openDialog();
    ASSERT_FALSE(again.isNull()) << journey.describe();
    EXPECT_FALSE(row(again).isNull()) << "want \"" << listed.toStdString() << "\" listed again\n" << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user picks two of three files in the list, the last one first and then the first one, and opens them: they
// become tabs after the tab the dialog was opened from, in the order picked, and the first picked is the tab shown.
TEST(NotesOpenDialogNamesJourney, filesPickedTogetherOpenAsTabsInTheOrderPickedShowingTheFirst)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString start = journey.home() + QStringLiteral("/início.txt");
    const QString folder = journey.home() + QStringLiteral("/Três notas");
    ASSERT_EQ(::mkdir(FileNameCodec::encode(folder).constData(), 0700), 0);
    ASSERT_TRUE(writeBytes(FileNameCodec::encode(start), "começo\n"));
    // Listed by name.
    for (const QString& name : {QStringLiteral("anel.txt"), QStringLiteral("bem.txt"), QStringLiteral("céu.txt")})
        ASSERT_TRUE(writeBytes(FileNameCodec::encode(QString(folder + u'/' + name)), name.toUtf8() + '\n'));

    const std::optional<OpenDialog> open = openDialogOn(journey, start, folder);
    ASSERT_TRUE(open) << journey.describe();
    const Accessible last = journey.waitFor(open->dialog, [](const Accessible& a) {
        return a.role() == u"tree item" && a.name() == QStringLiteral("céu.txt") && a.has(AccessibleState::showing);
    });
    ASSERT_FALSE(last.isNull()) << journey.describe();
    // By keys: to the list, down to the third file; then, the selection kept, to the first, which joins it.
    ASSERT_TRUE(journey.display().keys(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(journey.waitFor([&] { return !open->field.has(AccessibleState::focused); })) << journey.describe();
    for (const char* key : {"Down", "Down", "Down"})
        ASSERT_TRUE(journey.display().keys(QString::fromLatin1(key)));
    ASSERT_TRUE(journey.waitFor([&] { return last.has(AccessibleState::selected); })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+Home")));
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+space")));
    const QString picked = QStringLiteral("\"céu.txt\" \"anel.txt\"");
    ASSERT_TRUE(journey.waitFor([&] { return open->field.text() == picked; }))
        << "the field reads \"" << open->field.text().toStdString() << "\"\n"
        << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const QStringList tabs{QStringLiteral("início.txt"), QStringLiteral("céu.txt"), QStringLiteral("anel.txt")};
    EXPECT_TRUE(journey.waitFor([&] { return shownTabs(journey.application()) == tabs; }))
        << shownTabs(journey.application()).join(u'|').toStdString() << "\n"
        << journey.describe();
    EXPECT_TRUE(journey.waitFor([&] { return open->window.name() == QStringLiteral("céu.txt"); }))
        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

// A user types several names in quotes into the name field (one with a space, one with a quote inside, one with
// accents) and presses Return: each opens, in the order typed. Names of which one names no file open nothing: the
// dialog says which, and the field keeps what was typed.
TEST(NotesOpenDialogNamesJourney, quotedNamesTypedOpenEachInTheirOrderAndAMissingOneIsTold)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString start = journey.home() + QStringLiteral("/início.txt");
    const QString folder = journey.home() + QStringLiteral("/Notas \"soltas\"");
    ASSERT_EQ(::mkdir(FileNameCodec::encode(folder).constData(), 0700), 0);
    ASSERT_TRUE(writeBytes(FileNameCodec::encode(start), "começo\n"));
    const QStringList names{QStringLiteral("diga \"oi\".txt"), QStringLiteral("minhas notas.txt"),
                            QStringLiteral("ação.txt")};
    for (const QString& name : names)
        ASSERT_TRUE(writeBytes(FileNameCodec::encode(QString(folder + u'/' + name)), name.toUtf8() + '\n'));

    {
        const std::optional<OpenDialog> open = openDialogOn(journey, start, folder);
        ASSERT_TRUE(open) << journey.describe();
        const QString wrong = QStringLiteral("\"minhas notas.txt\" \"nenhuma.txt\"");
        ASSERT_TRUE(journey.display().type(wrong));
        ASSERT_TRUE(journey.waitFor([&] { return open->field.text() == wrong; })) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
        const Accessible told = journey.waitFor(journey.application(), [](const Accessible& a) {
            return a.role() == u"label" && a.name().contains(QStringLiteral("“nenhuma.txt”"))
                   && a.has(AccessibleState::showing);
        });
        ASSERT_FALSE(told.isNull()) << journey.describe();
        EXPECT_FALSE(told.name().contains(QStringLiteral("minhas notas"))) << told.name().toStdString();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
        ASSERT_TRUE(journey.waitFor([&] { return !told.has(AccessibleState::showing); })) << journey.describe();
        EXPECT_EQ(open->field.text(), wrong);
        ASSERT_TRUE(journey.waitFor([&] { return open->field.has(AccessibleState::focused); })) << journey.describe();
        EXPECT_EQ(shownTabs(journey.application()), QStringList{QStringLiteral("início.txt")});

        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
        const QString typed = QStringLiteral("\"diga \\\"oi\\\".txt\" \"minhas notas.txt\" \"ação.txt\"");
        ASSERT_TRUE(journey.display().type(typed));
        ASSERT_TRUE(journey.waitFor([&] { return open->field.text() == typed; }))
            << "the field reads \"" << open->field.text().toStdString() << "\"\n"
            << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
        EXPECT_TRUE(journey.waitFor([&] {
            return shownTabs(journey.application()) == QStringList{QStringLiteral("início.txt")} + names;
        })) << shownTabs(journey.application()).join(u'|').toStdString()
            << "\n"
            << journey.describe();
        EXPECT_TRUE(journey.waitFor([&] { return open->window.name() == names.first(); })) << journey.describe();
    }
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
