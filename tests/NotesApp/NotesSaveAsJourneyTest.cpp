// The text editor's Save As into a folder whose name Qt's own file dialog cannot keep, under a new name typed as it
// stands (quotes inside it too): the whole program running, read through the accessibility bus and driven through
// the X server.
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>

#include "Common/ByteArguments.h"
#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

struct FolderCase {
    const char* what;
    QByteArray folder;
    /// The new name typed.
    QString name;
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.what;
}

class NotesSaveAsJourney : public ::testing::TestWithParam<FolderCase> {};

QByteArray readBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray bytes(4096, '\0');
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    return got < 0 ? QByteArray() : bytes.left(got);
}

// A user opens a text that lives in a folder of such a name, chooses File > Save As…, types a new name and presses
// Return: the copy is written under that very name beside the text, in that very folder, and the tab takes it.
TEST_P(NotesSaveAsJourney, saveAsWritesIntoTheTextsOwnFolder)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const FolderCase& c = GetParam();
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QByteArray folder = qv::FileNameCodec::encode(journey.home()) + '/' + c.folder;
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // Qt's own clean-up of the home leaves out names that are not UTF-8.
    const auto removeFolder = qScopeGuard([&] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), ignored);
    });
    {
        const int fd = ::open(QByteArray(folder + "/nota.txt").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "texto\n", 6), 6);
        ::close(fd);
    }
    const qv::test::ProgramLine line =
        qv::test::withByteArguments(QV_NOTES_PATH, {FileNameCodec::decode(QByteArray(folder + "/nota.txt"))});
    ASSERT_TRUE(journey.start(line.program, line.arguments)) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("nota.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.saveAs")})) << journey.describe();
    const Accessible dialog = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == in("notes.menu.saveAs") && a.has(AccessibleState::showing)
               && (a.role() == u"dialog" || a.role() == u"frame");
    });
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    // The field holds the suggested name, selected, with the keyboard's focus.
    const Accessible field = journey.waitFor(dialog, [](const Accessible& a) {
        return a.role() == u"text" && a.has(AccessibleState::focused) && a.text() == u"nota.txt";
    });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(journey.display().type(c.name));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == c.name; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const Accessible renamed = journey.waitForWindow(c.name);
    EXPECT_FALSE(renamed.isNull()) << journey.describe();
    EXPECT_EQ(readBytes(folder + '/' + c.name.toUtf8()), QByteArray("texto\n"));
    EXPECT_FALSE(QFile::exists(journey.home() + u'/' + c.name));
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, NotesSaveAsJourney,
    ::testing::Values(FolderCase{"nonAscii", QByteArray("Música ç"), QStringLiteral("copia.txt")},
                      FolderCase{"notUtf8", QByteArray("caf\xe9 \xff"), QStringLiteral("copia.txt")},
                      FolderCase{"lineFeed", QByteArray("linha\nnova"), QStringLiteral("copia.txt")},
                      FolderCase{"quotesInTheName", QByteArray("Música ç"), QStringLiteral("cópia \"nova\".txt")}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.what; });

}  // namespace
}  // namespace qv::notes
