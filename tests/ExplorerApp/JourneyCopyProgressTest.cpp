// Journeys of a copy under way: the built explorer pastes a folder of 4,000 files that this test serves through FUSE
// in a mount namespace of its own (root, as in CI; the explorer inherits it). Serving the files lets the test hold
// the copy at a file of its choice: the copy waits in that file's read until the test lets it go on, so that the
// journey looks at the progress sheet while the copy is under way, on events rather than on time.
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Common/Journey.h"
#include "Common/SessionDisplay.h"
#include "QuorvelleCore/Documents/UnsavedWorkLedger.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"

namespace qv::explorerapp {
namespace {

using qv::test::Accessible;
using qv::test::AccessibleState;

constexpr int kFiles = 4000;
constexpr int kFileSize = 2048;

int fileIndex(const char* path)
{
    int index = -1;
    if (std::sscanf(path, "/f%d", &index) != 1 || index < 0 || index >= kFiles)
        return -1;
    return index;
}

/// A read-only folder of `kFiles` files, "f0000" to "f3999", of `kFileSize` bytes each, listed in that order. The
/// read of the file where the copy is to be held waits until the test moves the hold on; each wait is announced by
/// an empty file "held-N" in a folder the journey can watch.
class HeldFolder final {
public:
    HeldFolder(QString mountPoint, QString announcements)
        : m_point(FileNameCodec::encode(mountPoint)), m_announcements(std::move(announcements))
    {
        static fuse_operations operations = [] {
            fuse_operations o{};
            o.getattr = &HeldFolder::getattr;
            o.readdir = &HeldFolder::readdir;
            o.open = &HeldFolder::open;
            o.read = &HeldFolder::read;
            return o;
        }();
        const char* argv[] = {"qv-journey-held", "-o", "fsname=retido,subtype=retido"};
        fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
        m_fuse = fuse_new(&args, &operations, sizeof operations, this);
        if (!m_fuse)
            return;
        if (fuse_mount(m_fuse, m_point.constData()) != 0) {
            fuse_destroy(m_fuse);
            m_fuse = nullptr;
            return;
        }
        // Several threads: the copy waits in one read while the explorer's count and listing go on being served.
        m_loop = std::thread([f = m_fuse] { fuse_loop_mt(f, 0); });
    }
    ~HeldFolder()
    {
        release();
        if (!m_fuse)
            return;
        ::umount2(m_point.constData(), MNT_DETACH);
        if (m_loop.joinable())
            m_loop.join();
        fuse_unmount(m_fuse);
        fuse_destroy(m_fuse);
    }
    bool isServing() const { return m_fuse != nullptr; }

    /// The copy is held at the read of file `index` from now on; a copy held elsewhere goes on.
    void holdAt(int index)
    {
        std::lock_guard lock(m_mutex);
        m_hold = index;
        m_changed.notify_all();
    }
    /// Nothing is held any more.
    void release() { holdAt(-1); }
    /// Where the announcement of a wait at file `index` appears.
    QString heldMark(int index) const { return m_announcements + QStringLiteral("/held-%1").arg(index); }

private:
    static HeldFolder& self() { return *static_cast<HeldFolder*>(fuse_get_context()->private_data); }

    static int getattr(const char* path, struct stat* st, fuse_file_info*)
    {
        std::memset(st, 0, sizeof *st);
        if (std::strcmp(path, "/") == 0) {
            st->st_mode = S_IFDIR | 0755;
            st->st_nlink = 2;
            return 0;
        }
        if (fileIndex(path) < 0)
            return -ENOENT;
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        st->st_size = kFileSize;
        st->st_mtim.tv_sec = 1700000000;
        return 0;
    }

    static int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                       fuse_readdir_flags)
    {
        if (std::strcmp(path, "/") != 0)
            return -ENOENT;
        fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
        fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
        char name[16];
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(name, sizeof name, "f%04d", i);
            fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
        }
        return 0;
    }

    static int open(const char* path, fuse_file_info* info)
    {
        if (fileIndex(path) < 0)
            return -ENOENT;
        return (info->flags & O_ACCMODE) == O_RDONLY ? 0 : -EACCES;
    }

    static int read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*)
    {
        const int index = fileIndex(path);
        if (index < 0)
            return -ENOENT;
        self().waitWhileHeld(index);
        if (offset >= kFileSize)
            return 0;
        const size_t n = std::min<size_t>(size, size_t(kFileSize - offset));
        std::memset(buffer, 'a' + index % 26, n);
        return int(n);
    }

    void waitWhileHeld(int index)
    {
        std::unique_lock lock(m_mutex);
        if (m_hold != index)
            return;
        QFile(heldMark(index)).open(QIODevice::WriteOnly);
        m_changed.wait(lock, [&] { return m_hold != index; });
    }

    QByteArray m_point;
    QString m_announcements;
    fuse* m_fuse = nullptr;
    std::thread m_loop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_hold = -1;
};

/// A pattern for a whole text of the strings table: its arguments %1, %2, ... match `arguments` in turn, and any
/// text where none is given.
QString textPattern(const QString& text, const QStringList& arguments)
{
    QString pattern;
    qsizetype from = 0;
    const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        pattern += QRegularExpression::escape(text.mid(from, match.capturedStart() - from));
        pattern += arguments.value(match.captured(1).toInt() - 1, QStringLiteral(".*"));
        from = match.capturedEnd();
    }
    return u'^' + pattern + QRegularExpression::escape(text.mid(from)) + u'$';
}

/// The explorer at home, beside the held folder "Muitos ção", in the test's own mount namespace.
class ExplorerCopyJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        QV_NEEDS_SESSION_DISPLAY(qv::test::xDisplayNamed());
        if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "needs root and /dev/fuse to serve the folder (CI has both)";
        ASSERT_TRUE(journey.problem().isEmpty()) << journey.problem().toStdString();
        ASSERT_TRUE(marks.isValid());
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        const QString source = journey.home() + QStringLiteral("/Muitos ção");
        ASSERT_TRUE(QDir().mkpath(source));
        folder.emplace(source, marks.path());
        ASSERT_TRUE(folder->isServing());
    }
    // A held copy is let go, the explorer ends, and only then the folder is unmounted, before the journey removes
    // the home that holds it.
    void TearDown() override
    {
        if (!folder)
            return;
        folder->release();
        (void)journey.quit();
        folder.reset();
    }

    /// Starts the explorer at home and waits for its window and the held folder's row in the listing.
    void open()
    {
        ASSERT_TRUE(journey.start(QV_EXPLORER_PATH, {journey.home()})) << journey.problem().toStdString();
        window = journey.waitForWindow(QStringLiteral("home"));
        ASSERT_FALSE(window.isNull()) << journey.describe();
        // The listing's row, not the folder tree's.
        const Accessible listing = journey.waitFor(
            window, [](const Accessible& object) { return object.name() == L::text("explorer.list.accessibleName"); });
        ASSERT_FALSE(listing.isNull()) << journey.describe();
        row = journey.waitFor(listing, QStringLiteral("tree item"), QStringLiteral("Muitos ção"));
        ASSERT_FALSE(row.isNull()) << journey.describe();
    }

    /// The user selects the folder, copies it and pastes it beside itself.
    void copyAndPaste()
    {
        journey.display().click(row.center());
        ASSERT_TRUE(journey.waitFor([&] { return row.has(AccessibleState::selected); })) << journey.describe();
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+c")));
        ASSERT_TRUE(journey.display().keys(QStringLiteral("ctrl+v")));
    }

    /// The progress sheet, once it shows and has the keyboard.
    Accessible waitForSheet() { return journey.waitForWindow(L::text("explorer.operation.copy")); }

    /// The keys of the Quit item of the main menu, as the keyboard presses them ("super+q"), read through the
    /// accessibility bus: the menu is closed, and the sheet blocks its window anyway.
    QString quitKeys()
    {
        const QRegularExpression quit(textPattern(L::text("explorer.menu.quit"), {}));
        const Accessible item = journey.waitFor(window, [&](const Accessible& object) {
            return object.role() == QStringLiteral("menu item") && quit.match(object.name()).hasMatch();
        });
        if (item.isNull())
            return {};
        QDBusMessage call = QDBusMessage::createMethodCall(item.service(), item.path(),
                                                           QStringLiteral("org.a11y.atspi.Action"),
                                                           QStringLiteral("GetKeyBinding"));
        call << 0;
        const QDBusMessage reply = journey.accessibility().connection().call(call, QDBus::Block, 10000);
        // Qt's bridge gives the shortcut as Qt words it: "Meta+Q", "Ctrl+Q".
        QStringList keys;
        for (const QString& part : reply.arguments().value(0).toString().split(u'+', Qt::SkipEmptyParts)) {
            const QString key = part.toLower();
            keys << (key == u"meta" ? QStringLiteral("super") : key == u"control" ? QStringLiteral("ctrl") : key);
        }
        return keys.join(u'+');
    }

    /// The sheet's count ("Item N of M: name") as (N, M), once it says one.
    static std::optional<std::pair<int, int>> countOf(const Accessible& sheet)
    {
        const QRegularExpression count(
            textPattern(L::text("explorer.progress.item"), {QStringLiteral("([0-9]+)"), QStringLiteral("([0-9]+)")}));
        const Accessible label = sheet.find([&](const Accessible& object) {
            return object.role() == QStringLiteral("label") && count.match(object.name()).hasMatch();
        });
        if (label.isNull())
            return std::nullopt;
        const auto match = count.match(label.name());
        return std::pair(match.captured(1).toInt(), match.captured(2).toInt());
    }

    /// Neither the copy nor its unfinished staging folder is at home.
    void expectNothingLeft()
    {
        const QStringList left =
            QDir(journey.home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_FALSE(left.contains(QStringLiteral("Muitos ção (2)"))) << left.join(u' ').toStdString();
        for (const QString& name : left)
            EXPECT_FALSE(name.startsWith(QStringLiteral(".quorvelle-copy-"))) << name.toStdString();
    }

    QTemporaryDir marks;
    qv::test::Journey journey;
    std::optional<HeldFolder> folder;
    Accessible window;
    Accessible row;
};

// The user copies a folder of 4,000 files and pastes it beside itself. While the files are written the progress
// sheet's bar and its count go forward; the user clicks Cancel, the copy stops, and nothing of it is left.
TEST_F(ExplorerCopyJourney, theSheetMovesWhileFilesAreWrittenAndCancelLeavesNothing)
{
    open();
    if (HasFatalFailure())
        return;
    int hold = 500;
    folder->holdAt(hold);
    copyAndPaste();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey.waitForPath(folder->heldMark(hold))) << journey.describe();
    const Accessible sheet = waitForSheet();
    ASSERT_FALSE(sheet.isNull()) << journey.describe();
    const Accessible bar = journey.waitFor(sheet, [](const Accessible& object) {
        return object.role() == QStringLiteral("progress bar");
    });
    ASSERT_FALSE(bar.isNull()) << journey.describe();

    // Each look is taken while the copy is held at a file; between two looks it writes the next files. The sheet is
    // told at most every tenth of a second (and counts the folder's files once the explorer has counted them), so
    // some looks find it as it was.
    struct Look {
        int count;
        double bar;
    };
    QList<Look> looks;
    const auto look = [&] {
        const auto count = countOf(sheet);
        const auto value = bar.value();
        if (!count || !value)
            return;
        EXPECT_EQ(count->second, kFiles);
        EXPECT_LE(count->first, hold + 1);
        if (looks.isEmpty() || count->first > looks.last().count || *value > looks.last().bar)
            looks.append({count->first, *value});
    };
    look();
    while (looks.size() < 3 && hold + 25 < kFiles - 100) {
        hold += 25;
        folder->holdAt(hold);
        ASSERT_TRUE(journey.waitForPath(folder->heldMark(hold))) << journey.describe();
        look();
    }
    ASSERT_GE(looks.size(), 3) << "the sheet never moved while files were written\n" << journey.describe();
    for (qsizetype i = 1; i < looks.size(); ++i) {
        EXPECT_GT(looks[i].count, looks[i - 1].count);
        EXPECT_GE(looks[i].bar, looks[i - 1].bar);
    }
    EXPECT_GT(looks.last().bar, looks.first().bar);

    // Cancel while the copy waits in a file's read: once it is let go it stops, and its unfinished folder goes.
    const Accessible cancel = sheet.find(QStringLiteral("push button"), L::text("explorer.progress.cancel"));
    ASSERT_FALSE(cancel.isNull()) << journey.describe();
    journey.display().click(cancel.center());
    ASSERT_TRUE(journey.waitFor([&] { return !cancel.has(AccessibleState::enabled); })) << journey.describe();
    folder->release();
    // The sheet goes once the copy has ended, and the copy ends after it has removed what it had made.
    ASSERT_TRUE(journey.waitFor([&] { return !sheet.has(AccessibleState::showing); })) << journey.describe();
    expectNothingLeft();
    EXPECT_TRUE(journey.isRunning());
}

// The user quits with the copy's sheet up. While the copy runs the explorer tells the suite it has work under way
// (the notice an update waits for); the quit stops the copy as Cancel would, its unfinished folder goes, and the
// notice goes with the explorer.
TEST_F(ExplorerCopyJourney, quittingDuringACopyStopsItAndTakesItsNoticeAway)
{
    open();
    if (HasFatalFailure())
        return;
    const QString keys = quitKeys();
    ASSERT_FALSE(keys.isEmpty()) << journey.describe();
    const int hold = 1000;
    folder->holdAt(hold);
    copyAndPaste();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(journey.waitForPath(folder->heldMark(hold))) << journey.describe();
    // The notice is written when the paste is queued, before the copy reads its first file.
    const auto suite = UserDefaults::open(UserDefaults::rerurDomain);
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(UnsavedWorkLedger::explorerBundleID, *suite), qint32(journey.pid()));

    const Accessible sheet = waitForSheet();
    ASSERT_FALSE(sheet.isNull()) << journey.describe();
    const Accessible cancel = journey.waitFor(sheet, QStringLiteral("push button"), L::text("explorer.progress.cancel"));
    ASSERT_FALSE(cancel.isNull()) << journey.describe();
    ASSERT_TRUE(journey.display().keys(keys)) << keys.toStdString();
    ASSERT_TRUE(journey.waitFor([&] { return journey.isRunning() && !cancel.has(AccessibleState::enabled); }))
        << "the quit (" << keys.toStdString() << ") did not stop the copy\n"
        << journey.describe();
    folder->release();
    ASSERT_TRUE(journey.waitFor([&] { return !journey.isRunning(); })) << journey.describe();
    EXPECT_EQ(UnsavedWorkLedger::declaredPID(UnsavedWorkLedger::explorerBundleID, *suite), std::nullopt);
    expectNothingLeft();
}

}  // namespace
}  // namespace qv::explorerapp
