// The text editor opening a long text, which reaches its surface in parts: keys typed as soon as the window shows
// land where the caret is, and the text saved is the file's with them. The whole program running, driven through
// the X server.
#include <QFile>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QvTestPaths.h"

namespace qv::notes {
namespace {

using qv::test::Accessible;

// A user opens a 16 MB text, types "hello " at once, before the end of the text has reached the surface, and saves:
// the file holds "hello " and then the text as it was, every byte.
TEST(NotesArrivalJourney, keysTypedWhileALongTextArrivesLandAtTheCaret)
{
    QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
    const auto in = [](const char* key) { return L::string(QString::fromLatin1(key)); };

    qv::test::Journey journey;
    ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
    const QString path = journey.home() + QStringLiteral("/long.txt");
    QByteArray original;
    for (int line = 0; original.size() < 16 * 1000 * 1000; ++line)
        original += "line " + QByteArray::number(line) + " caf\xC3\xA9 the quick brown fox jumps over the lazy dog\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(original), original.size());
    }
    ASSERT_TRUE(journey.start(QV_NOTES_PATH, {path})) << journey.problem().toStdString();
    const Accessible window = journey.waitForWindow(QStringLiteral("long.txt"));
    ASSERT_FALSE(window.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().type(QStringLiteral("hello ")));

    ASSERT_TRUE(journey.chooseMenuItem(window, {in("notes.menu.file"), in("notes.menu.save")})) << journey.describe();
    const QByteArray expected = "hello " + original;
    // The folder is watched: the saved file replaces the old one in it.
    ASSERT_TRUE(journey.waitForPath(path));
    const auto saved = [&] {
        QFile file(path);
        return file.size() == expected.size() && file.open(QIODevice::ReadOnly) && file.readAll() == expected;
    };
    EXPECT_TRUE(journey.waitFor(saved)) << "the file holds " << QFile(path).size() << " bytes, want " << expected.size()
                                        << "\n"
                                        << journey.describe();
    EXPECT_TRUE(journey.isRunning());
}

}  // namespace
}  // namespace qv::notes
