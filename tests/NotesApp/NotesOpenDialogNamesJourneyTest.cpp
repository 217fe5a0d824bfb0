// The text editor's Open dialog, the suite's shared file dialog, on a folder whose files are named with bytes that
// are not UTF-8 and a line feed: Qt's own listing leaves such names out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace qv::notes
