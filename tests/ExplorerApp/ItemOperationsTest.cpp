#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/RecordingExplorerDialogs.h"
#include "ExplorerCore/DiskFileSystem.h"
#include "ExplorerCore/FakeFileSystem.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/UndoStack.h"
#include "ManualRevealScheduler.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/InProcessPreferences.h"

namespace qv::explorerapp {

namespace {

using explorer::ChangeFailure;
using explorer::FakeFileSystem;
using explorer::FileEntry;
using explorer::OperationError;
using explorer::ReadFailure;

/// The in-memory file system, optionally folding letter case in its lookups and refusing, as a move that never
/// replaces does on such a volume, a destination that names an item under any case; and a hook run at the start
/// of every move (what it adds lands between the runner's check and its move).
class RenameTestFileSystem final : public explorer::FileSystemService {
public:
    std::shared_ptr<FakeFileSystem> inner = std::make_shared<FakeFileSystem>();
    bool foldsCase = false;
    std::function<void()> beforeMove;

    Expected<QList<FileEntry>, ReadFailure> contents(const QString& folder, std::stop_token stop) const override
    {
        return inner->contents(folder, stop);
    }
    Expected<FileEntry, ReadFailure> entry(const QString& path, std::stop_token stop) const override
    {
        return inner->entry(resolved(path), stop);
    }
    QList<FileEntry> volumes(std::stop_token stop) const override { return inner->volumes(stop); }
    QList<FileEntry> homeDirectories(std::stop_token stop) const override { return inner->homeDirectories(stop); }
    std::optional<qint64> freeSpace(const QString& path, std::stop_token stop) const override
    {
        return inner->freeSpace(path, stop);
    }
    std::optional<QString> volumeIdentifier(const QString& path, std::stop_token stop) const override
    {
        return inner->volumeIdentifier(path, stop);
    }
    std::optional<QString> itemIdentity(const QString& path, std::stop_token stop) const override
    {
        return inner->itemIdentity(resolved(path), stop);
    }
    Expected<void, ChangeFailure> copyItem(const QString& source, const QString& destination,
                                           std::stop_token stop) const override
    {
        return inner->copyItem(source, destination, stop);
    }
    Expected<void, ChangeFailure> moveItem(const QString& source, const QString& destination,
                                           std::stop_token stop) const override
    {
        if (beforeMove)
            beforeMove();
        if (resolved(destination) != destination || inner->entry(destination, stop))
            return std::unexpected(ChangeFailure{OperationError::destinationExists});
        ++moves;
        return inner->moveItem(resolved(source), destination, stop);
    }
    Expected<void, OperationError> removeItem(const QString& path, std::stop_token stop) const override
    {
        return inner->removeItem(path, stop);
    }
    Expected<QString, ChangeFailure> trashItem(const QString& path, std::stop_token stop) const override
    {
        return inner->trashItem(path, stop);
    }
    Expected<void, ChangeFailure> createDirectory(const QString& path, std::stop_token stop) const override
    {
        return inner->createDirectory(path, stop);
    }
    Expected<void, ChangeFailure> createFile(const QString& path, std::stop_token stop) const override
    {
        return inner->createFile(path, stop);
    }
    Expected<void, ChangeFailure> write(const QByteArray& bytes, const QString& path,
                                        std::stop_token stop) const override
    {
        {
            std::lock_guard lock(writtenMutex);
            written.insert(path, bytes);
        }
        return inner->write(bytes, path, stop);
    }
    /// What `write` was given, by path (the in-memory store keeps sizes only).
    QByteArray writtenAt(const QString& path) const
    {
        std::lock_guard lock(writtenMutex);
        return written.value(path);
    }
    bool verify(const QString& source, const QString& destination, std::stop_token stop) const override
    {
        return inner->verify(source, destination, stop);
    }

    mutable std::atomic<int> moves = 0;
    mutable std::mutex writtenMutex;
    mutable QHash<QString, QByteArray> written;

private:
    /// The stored path that `path` names: itself, or when case folds, the sibling equal to it but for case.
    QString resolved(const QString& path) const
    {
        if (!foldsCase || inner->entry(path, {}))
            return path;
        const auto folder = explorer::FilePath::parent(explorer::FilePath::normalize(path));
        if (!folder)
            return path;
        const QString leaf = QFileInfo(path).fileName();
        if (const auto siblings = inner->contents(*folder, {})) {
            for (const FileEntry& sibling : *siblings) {
                if (sibling.name.compare(leaf, Qt::CaseInsensitive) == 0)
                    return explorer::FilePath::child(*folder, sibling.name);
            }
        }
        return path;
    }
};

class RenameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_fs->inner->add(QStringLiteral("/v/docs"), true);
        m_fs->inner->add(QStringLiteral("/v/docs/Relatório.txt"), false, 3);
        m_fs->inner->add(QStringLiteral("/v/docs/other.txt"), false, 5);
        m_runner = std::make_unique<OperationRunner>(OperationRunner::Services{
            m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), [] {}, {}});
        m_runner->setHost(&m_host);
    }
    void TearDown() override
    {
        m_runner.reset();
        EXPECT_EQ(PendingOperations::count(), 0);
    }

    /// Renames and waits for the queue to empty; what the callback got, and whether it was called.
    std::optional<std::optional<QString>> renameAndWait(const QString& path, const QString& name)
    {
        std::optional<std::optional<QString>> told;
        m_runner->rename(path, name, [&told](std::optional<QString> to) { told = std::move(to); });
        EXPECT_TRUE(qv::test::waitUntil([&] { return PendingOperations::count() == 0 && told.has_value(); }));
        return told;
    }
    bool exists(const QString& path) const { return m_fs->inner->entry(path, {}).has_value(); }

    QWidget m_host;
    qv::explorerapp::test::ManualRevealScheduler m_manual;
    std::shared_ptr<RenameTestFileSystem> m_fs = std::make_shared<RenameTestFileSystem>();
    explorer::UndoStack* m_undo = new explorer::UndoStack(explorer::UndoStack::defaultLimit, m_fs, {}, &m_host);
    std::shared_ptr<RecordingExplorerDialogs> m_dialogs = std::make_shared<RecordingExplorerDialogs>();
    std::unique_ptr<OperationRunner> m_runner;
};

QString renameErrorText(const char* key)
{
    return QStringLiteral("error: ") + L::string(QString::fromLatin1(key));
}

}  // namespace

// Invalid names are refused before anything is queued (the callback hears first, the alert is a step of its own);
// the same name changes nothing; a name another item has is refused; a good name renames, with one undo entry.
TEST_F(RenameTest, NamesAreCheckedBeforeAnythingMoves)
{
    struct Case {
        const char* what;
        QString name;
        std::optional<QString> result;
        QStringList asked;
        bool undoRecorded;
    };
    const Case cases[] = {
        {"empty", "", std::nullopt, {renameErrorText("explorer.name.error.empty")}, false},
        {"a single dot", ".", std::nullopt, {renameErrorText("explorer.name.error.reserved")}, false},
        {"a slash", "a/b", std::nullopt, {renameErrorText("explorer.name.error.containsSlash")}, false},
        {"the same name", "Relatório.txt", std::nullopt, {}, false},
        {"another item's name", "other.txt", std::nullopt, {renameErrorText("explorer.name.error.exists")}, false},
        {"a new name with a line feed", "Relatório\nfinal ✓.txt", "/v/docs/Relatório\nfinal ✓.txt", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs->asked.clear();
        const QString from =
            exists("/v/docs/Relatório.txt") ? "/v/docs/Relatório.txt" : "/v/docs/Relatório\nfinal ✓.txt";
        const qsizetype undoBefore = m_undo->count();
        std::optional<std::optional<QString>> heardFirst;
        m_runner->rename(from, c.name, [&](std::optional<QString> to) {
            // For a refused name the callback runs before any step: nothing is pending beyond its alert.
            heardFirst = to;
        });
        if (!c.result && c.asked.isEmpty()) {
            EXPECT_TRUE(heardFirst.has_value()) << "the same name is answered at once";
            EXPECT_EQ(PendingOperations::count(), 0) << "nothing queued";
        }
        ASSERT_TRUE(qv::test::waitUntil([&] { return PendingOperations::count() == 0 && heardFirst.has_value(); }));
        EXPECT_EQ(*heardFirst, c.result);
        EXPECT_EQ(m_dialogs->asked, c.asked);
        EXPECT_EQ(m_undo->count(), undoBefore + (c.undoRecorded ? 1 : 0));
        EXPECT_TRUE(exists("/v/docs/other.txt"));
    }
    const auto entry = m_undo->peek();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->label, "explorer.undo.rename");
    EXPECT_EQ(entry->action, explorer::UndoableAction(
                                 explorer::undo::Renamed{"/v/docs/Relatório.txt", "/v/docs/Relatório\nfinal ✓.txt"}));
}

// Another item takes the name after the check and before the move: it is not replaced, and the name is reported
// taken.
TEST_F(RenameTest, ANameTakenBetweenCheckAndMoveIsNeverReplaced)
{
    m_fs->beforeMove = [this] { m_fs->inner->add(QStringLiteral("/v/docs/novo.txt"), false, 42); };
    const auto told = renameAndWait("/v/docs/Relatório.txt", "novo.txt");
    ASSERT_TRUE(told);
    EXPECT_FALSE(*told);
    EXPECT_EQ(m_fs->inner->entry("/v/docs/novo.txt", {})->size, 42) << "the newcomer is untouched";
    EXPECT_TRUE(exists("/v/docs/Relatório.txt"));
    EXPECT_EQ(m_dialogs->asked, QStringList{renameErrorText("explorer.name.error.exists")});
    EXPECT_EQ(m_undo->count(), 0);
}

// On a volume that ignores case, the new name finds the item itself and a move that never replaces refuses it:
// the rename goes through a free name, and ends under the new case.
TEST_F(RenameTest, ACaseOnlyRenameWorksWhereCaseFolds)
{
    m_fs->foldsCase = true;
    const auto told = renameAndWait("/v/docs/Relatório.txt", "RELATÓRIO.txt");
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, "/v/docs/RELATÓRIO.txt");
    EXPECT_TRUE(m_dialogs->asked.isEmpty()) << m_dialogs->asked.join(u'|').toStdString();
    EXPECT_EQ(m_fs->moves, 2);
    QStringList names;
    const auto listing = m_fs->inner->contents("/v/docs", {});
    ASSERT_TRUE(listing);
    for (const FileEntry& entry : *listing)
        names.append(entry.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"RELATÓRIO.txt", "other.txt"})) << "no temporary name is left";
    EXPECT_EQ(m_undo->count(), 1);

    // A case change of another item's name is still refused.
    const auto refused = renameAndWait("/v/docs/RELATÓRIO.txt", "OTHER.txt");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
    EXPECT_TRUE(exists("/v/docs/other.txt"));
}

// The untitled names and the paint program's image format, each creation with one undo entry and its report.
TEST_F(RenameTest, NewItemsTakeTheFreeUntitledNameAndThePaintFormat)
{
    using explorer::NewItemKind;
    auto preferences = std::make_shared<InProcessPreferences>();
    m_runner.reset();
    m_runner = std::make_unique<OperationRunner>(OperationRunner::Services{
        m_fs, m_undo, m_dialogs, m_manual.clock.function(), m_manual.scheduler(), [] {}, {}, preferences});
    const QString folder = L::string(QStringLiteral("explorer.name.newFolder"));
    const QString text = L::string(QStringLiteral("explorer.name.newTextDocument"));
    const QString image = L::string(QStringLiteral("explorer.name.newImage"));
    struct Case {
        const char* what;
        NewItemKind kind;
        QSet<QString> existing;
        std::optional<QByteArray> paintSettings;
        QString name;
        QByteArray magic;
    };
    const Case cases[] = {
        {"a folder", NewItemKind::folder, {}, {}, folder, {}},
        {"a folder beside two", NewItemKind::folder, {folder, folder + " (2)"}, {}, folder + " (3)", {}},
        {"a text document", NewItemKind::textDocument, {"other.txt"}, {}, text, {}},
        {"an image without settings", NewItemKind::image, {}, {}, image + ".png", "\x89PNG"},
        {"a JPEG for the paint program",
         NewItemKind::image,
         {},
         R"({"defaultFormat":"jpeg","zoom":2})",
         image + ".jpg",
         "\xff\xd8"},
        {"a TIFF", NewItemKind::image, {}, R"({"defaultFormat":"tiff"})", image + ".tif", "II*"},
        {"a format it cannot make", NewItemKind::image, {}, R"({"defaultFormat":"heic"})", image + ".png", "\x89PNG"},
        {"unreadable settings", NewItemKind::image, {}, "{not json", image + ".png", "\x89PNG"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString where = QStringLiteral("/v/new%1").arg(++n);
        m_fs->inner->add(where, true);
        if (c.paintSettings)
            ASSERT_TRUE(preferences->setData(*c.paintSettings, explorer::PaintPeek::key()).result());
        const qsizetype undoBefore = m_undo->count();
        std::optional<std::optional<QString>> told;
        m_runner->create(c.kind, where, c.existing, [&told](std::optional<QString> path) { told = path; });
        ASSERT_TRUE(qv::test::waitUntil([&] { return told.has_value() && PendingOperations::count() == 0; }));
        const QString expected = where + u'/' + c.name;
        EXPECT_EQ(*told, expected);
        const auto made = m_fs->inner->entry(expected, {});
        ASSERT_TRUE(made);
        EXPECT_EQ(made->isDirectory, c.kind == NewItemKind::folder);
        if (c.kind == NewItemKind::image) {
            const QByteArray bytes = m_fs->writtenAt(expected);
            EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(8).toHex().toStdString();
        }
        EXPECT_EQ(m_undo->count(), undoBefore + 1);
        EXPECT_EQ(m_undo->peek()->action, explorer::UndoableAction(explorer::undo::Created{expected}));
        EXPECT_EQ(m_undo->peek()->label, "explorer.undo.create");
    }
    EXPECT_TRUE(m_dialogs->asked.isEmpty());
}

// Three images of which one cannot be turned: the other two turn under one undo entry, and one alert shows.
TEST(ImageRotationRunnerTest, OneBadImageLeavesTheOthersTurnedAndUndoable)
{
    QTemporaryDir root;
    QImage wide(4, 2, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString first = root.filePath("primeira foto.png");
    const QString broken = root.filePath("quebrada.png");
    const QString third = root.filePath("terceira\nfoto ✓.png");
    ASSERT_TRUE(wide.save(first));
    ASSERT_TRUE(wide.save(third));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    QWidget host;
    auto fs = std::make_shared<const explorer::DiskFileSystem>(explorer::DiskFileSystem::Environment::system());
    auto dialogs = std::make_shared<RecordingExplorerDialogs>();
    auto* undo = new explorer::UndoStack(explorer::UndoStack::defaultLimit, fs, {}, &host);
    OperationRunner runner({fs, undo, dialogs, {}, {}, [] {}, {}});
    std::optional<explorer::OperationReport> report;
    QObject::connect(&runner, &OperationRunner::finished, [&](const explorer::OperationReport& r) { report = r; });
    runner.rotate({first, broken, third}, 1);
    ASSERT_TRUE(qv::test::waitUntil([&] { return report.has_value() && PendingOperations::count() == 0; }));
    EXPECT_EQ(QImageReader(first).size(), QSize(2, 4));
    EXPECT_EQ(QImageReader(third).size(), QSize(2, 4));
    ASSERT_EQ(report->outcomes.size(), 3);
    EXPECT_EQ(report->failures().size(), 1);
    EXPECT_EQ(report->failures().first().source, broken);
    ASSERT_EQ(undo->count(), 1);
    EXPECT_EQ(undo->peek()->action, explorer::UndoableAction(explorer::undo::RotatedImages{{first, third}, 1}));
    EXPECT_EQ(undo->peek()->label, "explorer.undo.rotate");
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_TRUE(dialogs->asked.first().startsWith("error: "));
}

// New items in a folder the user cannot write end in the mapped error's alert, with no undo entry. The subject
// runs as an unprivileged user in a process of its own (this test binary again), since CI runs as root.
TEST(NewItemPermissionTest, AFolderTheUserCannotWriteEndsInTheMappedAlert)
{
    using explorer::NewItemKind;
    const QString target = qEnvironmentVariable("QV_NEW_ITEM_UNWRITABLE");
    if (!target.isEmpty()) {
        ASSERT_NE(::geteuid(), 0u);
        auto fs = std::make_shared<const explorer::DiskFileSystem>(explorer::DiskFileSystem::Environment::system());
        auto dialogs = std::make_shared<RecordingExplorerDialogs>();
        // The shortcut's target exists; only the folder refuses the link.
        dialogs->onShortcutTarget = [](const QString&) { return std::optional<QString>(QStringLiteral("/tmp")); };
        explorer::UndoStack undo(explorer::UndoStack::defaultLimit, fs);
        OperationRunner runner({fs, &undo, dialogs, {}, {}, [] {}, {}});
        for (const NewItemKind kind :
             {NewItemKind::folder, NewItemKind::textDocument, NewItemKind::image, NewItemKind::shortcut}) {
            std::optional<std::optional<QString>> told;
            runner.create(kind, target, {}, [&told](std::optional<QString> path) { told = path; });
            ASSERT_TRUE(qv::test::waitUntil([&] { return told.has_value() && PendingOperations::count() == 0; }));
            EXPECT_FALSE(*told);
        }
        const QString alert =
            QStringLiteral("error: ") + L::string(QStringLiteral("explorer.opError.permissionDenied"));
        EXPECT_EQ(dialogs->asked, (QStringList{alert, alert, alert, "shortcut target: ", alert}));
        EXPECT_EQ(undo.count(), 0);
        return;
    }
    QTemporaryDir root;
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                    | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(root.path(), open));
    const QString locked = root.filePath("somente leitura ✓");
    ASSERT_TRUE(QDir().mkdir(locked));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_NEW_ITEM_UNWRITABLE", locked);
    env.insert("HOME", root.path());
    child.setProcessEnvironment(env);
    const QStringList testArguments{
        QCoreApplication::applicationFilePath(),
        "--gtest_filter=NewItemPermissionTest.AFolderTheUserCannotWriteEndsInTheMappedAlert"};
    if (::geteuid() == 0) {
        child.start("/usr/bin/setpriv",
                    QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + testArguments);
    } else {
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        child.start(testArguments.first(), testArguments.mid(1));
    }
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();
    EXPECT_TRUE(child.readAllStandardOutput().contains("[  PASSED  ] 1 test")) << "the subject ran";
    EXPECT_TRUE(QDir(locked).isEmpty());
}

}  // namespace qv::explorerapp
