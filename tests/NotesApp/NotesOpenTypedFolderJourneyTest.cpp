// The text editor's Open dialog, the suite's shared file dialog, reached by typing a folder's path as a keyboard user
// does: the whole program running, read through the accessibility bus and driven through the X server.
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>

#include "Common/Journey.h"
#include "Common/JourneyDisplay.h"
#include "Common/SessionDisplay.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

// A user chooses File > Open…, types the path of a folder into the name field and presses Return: the folder's
// texts are listed, the one whose name is not UTF-8 too (shown with U+FFFD), and that name, typed as it shows,
// opens the file of those bytes.
TEST(NotesOpenTypedFolderJourney, aTypedFolderListsAndOpensANameThatIsNotUtf8)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString folder = journey.home() + QStringLiteral("/Relatórios");
    const QByteArray bytes = FileNameCodec::encode(folder);
    ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
    // Qt's own clean-up of the home leaves out names that are not UTF-8.
    const auto removeFolder = qScopeGuard([&] {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(bytes.toStdString()), ignored);
    });
    for (const QByteArray& name : {QByteArray("caf\xe9.txt"), QByteArray("linha\nnova.txt")}) {
        const int fd = ::open(QByteArray(bytes + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "texto\n", 6), 6);
        ::close(fd);
    }
    {
        QFile start(journey.home() + QStringLiteral("/inicio.txt"));
        ASSERT_TRUE(start.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {journey.home() + QStringLiteral("/inicio.txt")}))
        << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("inicio.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.open")})) << journey.describe();
    const Accessible dialog = journey.waitFor(journey.application(), [&](const Accessible& a) {
        return a.name() == in("notes.menu.open") && a.has(AccessibleState::showing)
               && (a.role() == u"dialog" || a.role() == u"frame");
    });
    ASSERT_FALSE(dialog.isNull()) << journey.describe();
    const Accessible field = journey.waitFor(
        dialog, [](const Accessible& a) { return a.role() == u"text" && a.has(AccessibleState::focused); });
    ASSERT_FALSE(field.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(folder));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == folder; })) << field.text().toStdString();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));

    const auto row = [&](const QString& name) {
        return dialog.find([&](const Accessible& a) {
            return (a.role() == u"table cell" || a.role() == u"tree item") && a.name() == name
                   && a.has(AccessibleState::showing);
        });
    };
    const QString shown = QStringLiteral("caf\uFFFD.txt");
    // Qt's bridge tells nothing of rows the dialog's list gains: the list's repaint wakes the wait.
    Accessible file;
    ASSERT_TRUE(journey.waitFor([&] {
        for (const quint32 id : journey.display().managedWindows(journey.pid()))
            journey.display().watch(id);
        return !(file = row(shown)).isNull();
    }))
        << dialog.describe().toStdString();
    // The name as the list shows it, typed and confirmed, opens the file of those bytes.
    ASSERT_TRUE(journey.display().type(shown));
    ASSERT_TRUE(journey.waitFor([&] { return field.text() == shown; })) << field.text().toStdString();
    ASSERT_TRUE(journey.display().keys(QStringLiteral("Return")));
    EXPECT_FALSE(journey.waitForWindow(shown).isNull()) << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
