// The text editor's Save As into a folder whose name Qt's own file dialog cannot keep: the whole program running,
// read through the accessibility bus and driven through the X server.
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
// Return: the copy is written beside the text, in that very folder, and the tab takes it.
TEST_P(NotesSaveAsJourney, saveAsWritesIntoTheTextsOwnFolder)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const FolderCase& c = GetParam();
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QByteArray folder = QFile::encodeName(journey.home()) + '/' + c.folder;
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
    ASSERT_TRUE(journey.display().type(QStringLiteral("copia.txt")));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == u"copia.txt"; })) << journey.describe();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const Accessible renamed = journey.waitForWindow(QStringLiteral("copia.txt"));
    EXPECT_FALSE(renamed.isNull()) << journey.describe();
    EXPECT_EQ(readBytes(folder + "/copia.txt"), QByteArray("texto\n"));
    EXPECT_FALSE(QFile::exists(journey.home() + QStringLiteral("/copia.txt")));
    EXPECT_TRUE(journey.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Folders, NotesSaveAsJourney,
                         ::testing::Values(FolderCase{"nonAscii", QByteArray("Música ç")},
                                           FolderCase{"notUtf8", QByteArray("caf\xe9 \xff")},
                                           FolderCase{"lineFeed", QByteArray("linha\nnova")}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.what; });

}  // namespace
}  // namespace qv::notes
