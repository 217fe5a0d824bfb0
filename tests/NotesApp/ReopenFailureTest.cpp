// Kept tabs whose files cannot be read again at launch: one notice names them and says why, and their drafts stay.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include "EditorFixture.h"
#include "NotesApp/DraftFailureNotice.h"
#include "NotesApp/NoteWindowController.h"
#include "NotesApp/TabController.h"
#include "NotesApp/VisibleControls.h"
#include "NotesCore/TextFile.h"
#include "NotesCore/TextFileError.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCoreUI/TabbedWindow.h"

namespace qv::notesapp {
namespace {

using Placement = NoteWindowController::Placement;

QByteArray reopenBytes(const QString& path)
{
    return FileNameCodec::encode(path);
}

// Through the name's own bytes: QFile would write a name that is not UTF-8 as another.
bool writeReopenFixture(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(reopenBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

QString reopenText(const char* key)
{
    return L::string(QString::fromLatin1(key));
}

// The session's tabs: one file that reads again and one per way of failing. Run as nobody for the reads when root,
// since root reads every file.
TEST(ReopenFailureTest, oneNoticeNamesEveryFileThatCouldNotBeReadAgainAndTheirDraftsStay)
{
    QTemporaryDir drafts;
    QTemporaryDir folder;
    ASSERT_TRUE(drafts.isValid() && folder.isValid());
    // Nobody passes through to the files; what each one is decides the rest.
    ASSERT_EQ(::chmod(reopenBytes(folder.path()).constData(), 0711), 0);
    struct Case {
        const char* what;
        QString name;
        QString reason;  // empty: it reads again
    };
    const QList<Case> cases{
        {"a file that reads again", QStringLiteral("kept.txt"), {}},
        {"a file the user may not read", QStringLiteral("s\u00e9cret.txt"),
         reopenText("notes.error.textFile.permissionDenied")},
        {"a removed file with a line feed in its name", QStringLiteral("gone\nnote.txt"),
         reopenText("notes.error.textFile.missing")},
        {"a folder in a file's place, named with bytes that are no UTF-8",
         FileNameCodec::decode(QByteArrayLiteral("r\xe9sum\xe9.txt")),
         reopenText("notes.error.textFile.notRegularFile")},
    };
    QStringList paths;
    for (const Case& c : cases) {
        paths << folder.filePath(c.name);
        ASSERT_TRUE(writeReopenFixture(paths.last(), QByteArray("text of ") + c.what + '\n')) << c.what;
    }
    QList<QUuid> ids;
    {
        EditorFixture session(drafts.path());
        NoteWindowController* previous = nullptr;
        for (const QString& path : paths) {
            auto read = notes::TextFile::read(path, QUuid::createUuid());
            ASSERT_TRUE(read) << path.toStdString();
            NoteWindowController* tab = session.tabs->makeController(
                std::move(*read), previous ? Placement::tab(previous->window()) : Placement::makeNewWindow(),
                QUuid::createUuid(), std::nullopt);
            session.tabs->persistDraft(tab);
            ids << tab->document().draftID;
            previous = tab;
        }
        session.drafts->drain();
    }
    ASSERT_EQ(::chmod(reopenBytes(paths[1]).constData(), ::geteuid() == 0 ? 0600 : 0), 0);
    ASSERT_EQ(::unlink(reopenBytes(paths[2]).constData()), 0);
    ASSERT_EQ(::unlink(reopenBytes(paths[3]).constData()), 0);
    ASSERT_EQ(::mkdir(reopenBytes(paths[3]).constData(), 0755), 0);
    // QTemporaryDir would not find the name that is not UTF-8 to remove it.
    const auto tidy = qScopeGuard([&] {
        ::rmdir(reopenBytes(paths[3]).constData());
        ::chmod(reopenBytes(paths[1]).constData(), 0644);
    });

    EditorFixture restored(drafts.path());
    std::mutex oneReadAtATime;
    bool readAsRoot = false;
    restored.readText = [&](const QString& path, const QUuid& draftID) {
        const std::lock_guard lock(oneReadAtATime);
        const bool switched = ::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        readAsRoot = readAsRoot || ::geteuid() == 0;
        auto read = notes::TextFile::read(path, draftID);
        if (switched) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
        return read;
    };
    QList<QList<TabController::UnopenedFile>> told;
    QObject::connect(restored.tabs.get(), &TabController::reopenFailed,
                     [&](const QList<TabController::UnopenedFile>& files) { told << files; });
    bool done = false;
    QObject::connect(restored.tabs.get(), &TabController::restored, [&] { done = true; });
    restored.tabs->restoreOrCreate(notes::StartupBehavior::restoreSession, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && !told.isEmpty(); }, 10000));
    QApplication::processEvents();
    EXPECT_FALSE(readAsRoot) << "the unreadable file was read by root, who reads everything";

    ASSERT_EQ(restored.tabs->controllers().size(), 1);
    NoteWindowController* tab = restored.tabs->controllers().first();
    EXPECT_EQ(tab->document().fileURL, std::optional<QString>(paths[0]));
    ASSERT_EQ(told.size(), 1) << "one notice for every file";
    QHash<QString, QString> reasons;
    for (const TabController::UnopenedFile& file : told.first())
        reasons.insert(file.path, file.reason);
    EXPECT_EQ(reasons.size(), 3);
    for (qsizetype i = 1; i < cases.size(); ++i)
        EXPECT_EQ(reasons.value(paths[i]), cases[i].reason) << cases[i].what;
    EXPECT_TRUE(restored.questions->alerts.isEmpty()) << restored.questions->alerts.join(u'\n').toStdString();

    const DraftFailureNotice* notice =
        DraftFailureNotice::of(tab->window()->contentWidget(), DraftFailureNotice::Kind::reopen);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isHidden());
    EXPECT_FALSE(DraftFailureNotice::of(tab->window()->contentWidget(), DraftFailureNotice::Kind::draft));
    const QString message = notice->message();
    const QFont font = notice->findChild<QLabel*>(QStringLiteral("notesReopenFailureMessage"))->font();
    for (qsizetype i = 1; i < cases.size(); ++i) {
        const QString shown =
            VisibleControls::drawable(ControlPictures::onOneLine(FileNameCodec::displayed(cases[i].name)), font);
        EXPECT_TRUE(message.contains(shown)) << cases[i].what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(cases[i].reason)) << cases[i].what;
    }
    EXPECT_EQ(message.count(u'\n'), 2) << "one line per file";
    EXPECT_FALSE(message.contains(QStringLiteral("gone\nnote"))) << "a name keeps to its line";

    // Every draft stays, those of the files not reopened included.
    QSet<QUuid> kept;
    for (const notes::DraftRecord& record : restored.draftRecords())
        kept.insert(record.id);
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(kept.contains(ids[i])) << cases[i].what;
}

// The pictures of control characters a name shows on one line are drawn from a font that has them, or give way to a
// notation every font draws: never an empty box.
TEST(ReopenFailureTest, aControlPictureIsDrawnFromAFontThatHasItOrBySubstitute)
{
    EXPECT_EQ(ControlPictures::onOneLine(QString(QStringLiteral("a\nb\rc") + QChar(0x7F) + QStringLiteral("d\u2028"))),
              QStringLiteral("a\u240Ab\u240Dc\u2421d\u2424"));
    const QFont font = QApplication::font();
    const QString drawn = VisibleControls::drawable(QStringLiteral("gone\u240Anote\u2421"), font);
    EXPECT_EQ(drawn.startsWith(QStringLiteral("gone\u240A")), VisibleControls::hasGlyph(font, 0x240A));
    EXPECT_EQ(drawn.startsWith(QStringLiteral("gone^J")), !VisibleControls::hasGlyph(font, 0x240A));
    // Whatever is left resolves, through the fonts the layout falls back to, to glyphs that exist.
    QTextLayout layout(drawn, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs)
        for (const quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << "an empty box in " << run.rawFont().familyName().toStdString();
    // A letter every font has is kept as it is.
    EXPECT_TRUE(VisibleControls::hasGlyph(font, U'a'));
}

}  // namespace
}  // namespace qv::notesapp
