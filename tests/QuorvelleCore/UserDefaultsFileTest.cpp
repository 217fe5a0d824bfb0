// The domain file as other programs and the system leave it: links, replaced files, failures, owners, sizes.
#include <algorithm>
#include <csignal>
#include <vector>

#include <grp.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::chrono_literals;
using qv::UserDefaults;

constexpr uid_t kNobody = 65534;

QByteArray native(const QString& path)
{
    return qv::FileNameCodec::encode(path);
}

using qv::test::modeOf;

uid_t ownerOf(const QString& path)
{
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st.st_uid;
}

using qv::test::asideFiles;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A second SQLite connection of the test's own, as another program would hold one.
class RawConnection final {
public:
    explicit RawConnection(const QString& path)
    {
        if (sqlite3_open_v2(native(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool exec(const char* sql) { return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool insert(const QString& key, const QByteArray& value)
    {
        sqlite3_stmt* statement = nullptr;
        if (!m_db
            || sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO defaults(key, kind, value) VALUES(?1, 0, ?2)", -1,
                                  &statement, nullptr)
                   != SQLITE_OK)
            return false;
        const QByteArray utf8 = key.toUtf8();
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
        sqlite3_bind_blob(statement, 2, value.constData(), int(value.size()), SQLITE_STATIC);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return done;
    }

private:
    sqlite3* m_db = nullptr;
};

/// Root passes every mode check, so as root the scope runs as nobody; anyone else runs as themself.
/// The effective ids change for the whole process, which is this one test alone.
class UnprivilegedScope final {
public:
    UnprivilegedScope()
    {
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        m_groups.resize(::getgroups(0, nullptr));
        m_groups.resize(std::max(0, ::getgroups(int(m_groups.size()), m_groups.data())));
        m_switched = ::setgroups(0, nullptr) == 0 && ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        m_active = m_switched;
    }
    ~UnprivilegedScope()
    {
        if (m_switched
            && (::seteuid(0) != 0 || ::setegid(0) != 0 || ::setgroups(m_groups.size(), m_groups.data()) != 0))
            std::abort();  // the rest of the test must not run as nobody
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    bool active() const { return m_active; }

private:
    std::vector<gid_t> m_groups;
    bool m_switched = false;
    bool m_active = false;
};

class UserDefaultsFileTest : public ::testing::Test {
protected:
    std::shared_ptr<UserDefaults> open(std::chrono::milliseconds busyTimeout = UserDefaults::defaultBusyTimeout)
    {
        return UserDefaults::open(UserDefaults::rerurDomain, folders.settingsFolder(), busyTimeout);
    }
    QString rerur(const QString& suffix = {}) const { return folders.rerurFile() + suffix; }
    /// Lets nobody reach the settings folder and own it and its file, when the test runs as root.
    void handToSubject()
    {
        if (::geteuid() != 0)
            return;
        for (const QString& path : {folders.root(), folders.config()})
            ASSERT_EQ(::chmod(native(path).constData(), 0711), 0);
        for (const QString& path : {folders.settingsFolder(), rerur()})
            ASSERT_EQ(::chown(native(path).constData(), kNobody, kNobody), 0);
    }

    qv::test::PrivateFolders folders;
};

TEST_F(UserDefaultsFileTest, LinksAboveTheFileAreFollowed)
{
    // Each layout: the folder handed to the store, and the real folder behind it.
    struct Layout {
        const char* name;
        QString linkPath;
        QString linkTarget;
        QString folder;
        QString realFolder;
    };
    const QString root = folders.root();
    const Layout layouts[] = {
        {"linked ~/.config", root + QStringLiteral("/home/.config"), root + QStringLiteral("/elsewhere/config"),
         root + QStringLiteral("/home/.config/quorvelle"), root + QStringLiteral("/elsewhere/config/quorvelle")},
        {"dotfiles-managed settings folder", root + QStringLiteral("/config/quorvelle"),
         root + QStringLiteral("/dotfiles/quorvelle"), root + QStringLiteral("/config/quorvelle"),
         root + QStringLiteral("/dotfiles/quorvelle")},
        {"home reached through a link", root + QStringLiteral("/users"), root + QStringLiteral("/home"),
         root + QStringLiteral("/users/.local-config/quorvelle"),
         root + QStringLiteral("/home/.local-config/quorvelle")},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ASSERT_TRUE(QDir().mkpath(layout.linkTarget));
        ASSERT_EQ(::chmod(native(layout.linkTarget).constData(), 0700), 0);
        ASSERT_EQ(::symlink(native(layout.linkTarget).constData(), native(layout.linkPath).constData()), 0);
        {
            auto defaults = UserDefaults::open(UserDefaults::rerurDomain, layout.folder);
            EXPECT_TRUE(defaults->isPersistent());
            EXPECT_TRUE(defaults->set(QByteArray("{\"kept\":true}"), QStringLiteral("snap")));
        }
        auto direct = UserDefaults::open(UserDefaults::rerurDomain, layout.realFolder);
        EXPECT_EQ(direct->data(QStringLiteral("snap")), QByteArray("{\"kept\":true}"));
        EXPECT_EQ(modeOf(layout.realFolder), 0700u);
    }
}

TEST_F(UserDefaultsFileTest, TheFileItselfMustNotBeALink)
{
    const QString elsewhere = folders.root() + QStringLiteral("/elsewhere.sqlite");
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.close();
    ASSERT_TRUE(QDir().mkpath(folders.settingsFolder()));
    ASSERT_EQ(::chmod(native(folders.settingsFolder()).constData(), 0700), 0);
    ASSERT_EQ(::symlink(native(elsewhere).constData(), native(rerur()).constData()), 0);

    qv::test::LogCapture capture;
    auto defaults = open();
    EXPECT_FALSE(defaults->isPersistent());
    EXPECT_EQ(
        capture.messages(QStringLiteral("app.quorvelle.settings")),
        QStringList{QStringLiteral("domínio app.quorvelle.rerur: não foi possível abrir %1 (40: Too many levels of "
                                   "symbolic links); as preferências desta sessão ficam só na memória")
                        .arg(rerur())});
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
}

// Another process's corruption recovery renames the file aside; a user may delete it. The next write must
// land in the file at the path.
TEST_F(UserDefaultsFileTest, WritesFollowTheFileAtThePath)
{
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "moved aside with its companions, as the recovery does");
        for (const QString& name : QDir(folders.settingsFolder()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(folders.settingsFolder() + u'/' + name));
        auto stale = open();
        ASSERT_TRUE(stale->set(QByteArray("1"), QStringLiteral("before")));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (removed)
                ASSERT_TRUE(QFile::remove(rerur(suffix)));
            else
                ASSERT_EQ(::rename(native(rerur(suffix)).constData(),
                                   native(rerur(QStringLiteral(".corrupt-x") + suffix)).constData()),
                          0);
        }
        // A fresh file, as the process that moved the old one makes it, still holding its write in its -wal.
        auto fresh = open();
        ASSERT_TRUE(fresh->set(QByteArray("2"), QStringLiteral("fresh")));

        {
            qv::test::LogCapture capture;
            EXPECT_TRUE(stale->set(QByteArray("3"), QStringLiteral("after")));
            EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
                      QStringList{QStringLiteral("domínio app.quorvelle.rerur: %1 não é mais o arquivo aberto "
                                                 "(removido ou trocado); aberto de novo")
                                      .arg(rerur())});
        }
        EXPECT_EQ(stale->data(QStringLiteral("fresh")), QByteArray("2"));
        stale.reset();
        auto reader = open();
        EXPECT_EQ(reader->data(QStringLiteral("after")), QByteArray("3"));
        EXPECT_EQ(reader->data(QStringLiteral("fresh")), QByteArray("2"));
        EXPECT_EQ(reader->data(QStringLiteral("before")), std::nullopt);
    }
}

// CI's root could grow the file past any limit but this one: the file-size limit stands in for a full disk.
TEST_F(UserDefaultsFileTest, WriteThatCannotGrowTheFileFails)
{
    auto defaults = open();
    ASSERT_TRUE(defaults->set(QByteArray("{\"kept\":true}"), QStringLiteral("snap")));

    qv::test::LogCapture capture;
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = defaults->set(QByteArray(1024 * 1024, 'x'), QStringLiteral("large"));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &original), 0);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
    ASSERT_EQ(lines.size(), 1) << qPrintable(lines.join(u'\n'));
    EXPECT_TRUE(
        lines.first().startsWith(QStringLiteral("domínio app.quorvelle.rerur: falha ao gravar a chave large (")))
        << qPrintable(lines.first());
    EXPECT_EQ(defaults->data(QStringLiteral("large")), std::nullopt);
    EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray("{\"kept\":true}"));
    EXPECT_TRUE(defaults->set(QByteArray("small"), QStringLiteral("after")));
}

TEST_F(UserDefaultsFileTest, WriteFailsOnceTheBusyTimeoutHasPassed)
{
    auto defaults = open(20ms);
    ASSERT_TRUE(defaults->set(QByteArray("1"), QStringLiteral("k")));
    RawConnection other(rerur());
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE; INSERT INTO defaults VALUES('held', 0, x'00');"));

    {
        qv::test::LogCapture capture;
        EXPECT_FALSE(defaults->set(QByteArray("2"), QStringLiteral("k")));
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
                  QStringList{QStringLiteral(
                      "domínio app.quorvelle.rerur: falha ao gravar a chave k (5: database is locked)")});
    }
    EXPECT_EQ(defaults->data(QStringLiteral("k")), QByteArray("1")) << "a reader does not wait for a writer";
    ASSERT_TRUE(other.exec("COMMIT"));
    EXPECT_TRUE(defaults->set(QByteArray("2"), QStringLiteral("k")));
}

// A file or folder the user may not write still shows its values; every write is a reported failure, and
// nothing made meanwhile keeps the file read-only once its modes are fixed.
TEST_F(UserDefaultsFileTest, ReadOnlyFileOrFolderStillReads)
{
    struct Case {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
    };
    const Case cases[] = {
        {"read-only file", 0700, 0400},
        {"read-only folder", 0500, 0600},
        {"both", 0500, 0400},
    };
    {
        auto defaults = open();
        ASSERT_TRUE(defaults->set(QByteArray("{\"kept\":true}"), QStringLiteral("snap")));
        ASSERT_TRUE(defaults->setObject(QJsonValue(3), QStringLiteral("count")));
    }
    handToSubject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(native(rerur()).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(native(folders.settingsFolder()).constData(), c.folderMode), 0);
        {
            UnprivilegedScope subject;
            ASSERT_TRUE(subject.active());
            qv::test::LogCapture capture;
            auto defaults = open();
            EXPECT_TRUE(defaults->isPersistent());
            EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray("{\"kept\":true}"));
            EXPECT_EQ(defaults->object(QStringLiteral("count")), QJsonValue(3));
            EXPECT_FALSE(defaults->set(QByteArray("{}"), QStringLiteral("snap")));
            EXPECT_FALSE(defaults->setObject(std::nullopt, QStringLiteral("count")));
            const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
            ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(u'\n'));
            EXPECT_EQ(lines.at(0),
                      QStringLiteral("domínio app.quorvelle.rerur: %1 só pode ser lido (13: Permission denied); os "
                                     "valores guardados são lidos e as gravações falham")
                          .arg(rerur()));
            EXPECT_EQ(lines.at(1), QStringLiteral("domínio app.quorvelle.rerur: falha ao gravar a chave snap (8: "
                                                  "attempt to write a readonly database)"));
        }
        EXPECT_EQ(QDir(folders.settingsFolder()).entryList(QDir::Files), QStringList{rerur().section(u'/', -1)});

        ASSERT_EQ(::chmod(native(folders.settingsFolder()).constData(), 0700), 0);
        ASSERT_EQ(::chmod(native(rerur()).constData(), 0600), 0);
        UnprivilegedScope subject;
        ASSERT_TRUE(subject.active());
        auto defaults = open();
        EXPECT_TRUE(defaults->set(QByteArray("{\"kept\":true}"), QStringLiteral("snap")));
        EXPECT_EQ(defaults->data(QStringLiteral("snap")), QByteArray("{\"kept\":true}"));
    }
}

// A page damaged after the file was opened makes some keys unreadable and unwritable; the first read or
// write that meets it handles the file as a corrupt file at opening is handled.
TEST_F(UserDefaultsFileTest, DamagedPageIsHandledAsACorruptFile)
{
    constexpr int keyCount = 300;
    const auto key = [](int i) { return QStringLiteral("key.%1").arg(i, 3, 10, QLatin1Char('0')); };
    const QByteArray value(200, 'v');
    for (const bool throughWrites : {false, true}) {
        SCOPED_TRACE(throughWrites ? "met by a write" : "met by a read");
        for (const QString& name : QDir(folders.settingsFolder()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(folders.settingsFolder() + u'/' + name));
        {
            auto defaults = open();
            for (int i = 0; i < keyCount; ++i)
                ASSERT_TRUE(defaults->set(value, key(i)));
        }
        // Closed: everything is in the main file. A page in the middle of the table becomes garbage.
        QFile file(rerur());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        ASSERT_GT(pages, 8);
        ASSERT_TRUE(file.seek(pages / 2 * 4096));
        QByteArray garbage(4096, Qt::Uninitialized);
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) ^ 0x5a);
        ASSERT_EQ(file.write(garbage), garbage.size());
        file.close();
        const QByteArray damaged = contents(rerur());

        qv::test::LogCapture capture;
        auto defaults = open();
        ASSERT_TRUE(defaults->isPersistent());
        int failures = 0;
        for (int i = 0; i < keyCount; ++i) {
            if (throughWrites)
                failures += defaults->set(QByteArray("new"), key(i)) ? 0 : 1;
            else
                failures += defaults->data(key(i)) ? 0 : 1;
        }
        const QStringList aside = asideFiles(folders.settingsFolder());
        ASSERT_EQ(aside.size(), 3) << qPrintable(aside.join(u' '));
        const QString moved = folders.settingsFolder() + u'/' + aside.first();
        // A write's earlier values are checkpointed into it on closing; reads leave it as it was.
        if (!throughWrites) {
            EXPECT_EQ(contents(moved), damaged);
        }
        // The move, then the rows still readable copied into the fresh file.
        const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
        ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(u'\n'));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" copiados para o arquivo novo"))) << qPrintable(lines.last());
        EXPECT_TRUE(lines.first().startsWith(
            QStringLiteral("domínio app.quorvelle.rerur: %1 não é um banco de dados legível (").arg(rerur())));
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("; movido para %1 e recriado").arg(moved)));

        if (throughWrites) {
            EXPECT_EQ(failures, 0) << "the write that met the page went into the fresh file";
            EXPECT_EQ(open()->data(key(keyCount - 1)), QByteArray("new"));
        } else {
            EXPECT_GT(failures, 0);
            EXPECT_TRUE(defaults->set(QByteArray("new"), key(0)));
            EXPECT_EQ(open()->data(key(0)), QByteArray("new"));
            EXPECT_EQ(open()->data(key(1)), value) << "still readable, so copied";
        }
        defaults.reset();
        for (const QString& name : aside)
            ASSERT_TRUE(QFile::remove(folders.settingsFolder() + u'/' + name));
    }
}

TEST_F(UserDefaultsFileTest, LooseFolderOfOursIsSetBackAndLogged)
{
    ASSERT_TRUE(QDir().mkpath(folders.settingsFolder()));
    ASSERT_EQ(::chmod(native(folders.settingsFolder()).constData(), 0777), 0);

    qv::test::LogCapture capture;
    auto defaults = open();
    EXPECT_TRUE(defaults->isPersistent());
    EXPECT_EQ(modeOf(folders.settingsFolder()), 0700u);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              QStringList{QStringLiteral("domínio app.quorvelle.rerur: a pasta %1 tinha permissões 0777, abertas "
                                         "demais; voltou a 0700")
                              .arg(folders.settingsFolder())});
}

// Only root can hand a folder or file to another user, and CI runs as root.
TEST_F(UserDefaultsFileTest, FolderOrFileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    struct Case {
        const char* name;
        bool folderIsForeign;
    };
    for (const Case& c : {Case{"folder", true}, Case{"file", false}}) {
        SCOPED_TRACE(c.name);
        {
            auto defaults = open();
            ASSERT_TRUE(defaults->set(QByteArray("{\"theirs\":true}"), QStringLiteral("snap")));
        }
        const QString foreign = c.folderIsForeign ? folders.settingsFolder() : rerur();
        ASSERT_EQ(::chown(native(foreign).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(native(foreign).constData(), c.folderIsForeign ? 0777 : 0666), 0);
        const QByteArray before = contents(rerur());

        qv::test::LogCapture capture;
        auto defaults = open();
        EXPECT_FALSE(defaults->isPersistent());
        EXPECT_EQ(defaults->data(QStringLiteral("snap")), std::nullopt);
        EXPECT_EQ(
            capture.messages(QStringLiteral("app.quorvelle.settings")),
            QStringList{QStringLiteral("domínio app.quorvelle.rerur: não foi possível abrir %1 (13: de outro dono "
                                       "(uid 65534)); as preferências desta sessão ficam só na memória")
                            .arg(foreign)});
        defaults.reset();
        EXPECT_EQ(modeOf(foreign), c.folderIsForeign ? 0777u : 0666u);
        EXPECT_EQ(ownerOf(foreign), kNobody);
        EXPECT_EQ(contents(rerur()), before);
        EXPECT_EQ(QDir(folders.settingsFolder()).entryList(QDir::Files), QStringList{rerur().section(u'/', -1)});

        ASSERT_EQ(::chown(native(foreign).constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(native(foreign).constData(), c.folderIsForeign ? 0700 : 0600), 0);
    }
}

TEST_F(UserDefaultsFileTest, RecordsAreBoundedOnWriteAndOnRead)
{
    constexpr qsizetype bound = UserDefaults::maximumRecordSize;
    static_assert(bound == 4 * 1024 * 1024);
    auto defaults = open();
    EXPECT_TRUE(defaults->set(QByteArray(bound, 'a'), QStringLiteral("largest")));
    EXPECT_EQ(defaults->data(QStringLiteral("largest"))->size(), bound);
    {
        qv::test::LogCapture capture;
        EXPECT_FALSE(defaults->set(QByteArray(bound + 1, 'a'), QStringLiteral("tooLarge")));
        EXPECT_FALSE(defaults->setObject(QJsonValue(QString(bound, u'a')), QStringLiteral("tooLargeObject")));
        EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
                  (QStringList{QStringLiteral("domínio app.quorvelle.rerur: a chave tooLarge não foi gravada: 4194305 "
                                              "bytes, acima do limite de 4194304"),
                               QStringLiteral("domínio app.quorvelle.rerur: a chave tooLargeObject não foi gravada: "
                                              "4194306 bytes, acima do limite de 4194304")}));
    }
    EXPECT_EQ(defaults->data(QStringLiteral("tooLarge")), std::nullopt);

    // Another writer stored one anyway: it reads as absent, reported once.
    RawConnection other(rerur());
    ASSERT_TRUE(other.insert(QStringLiteral("stored"), QByteArray(bound + 1, 'a')));
    qv::test::LogCapture capture;
    EXPECT_EQ(defaults->data(QStringLiteral("stored")), std::nullopt);
    EXPECT_EQ(defaults->data(QStringLiteral("stored")), std::nullopt);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              QStringList{QStringLiteral("domínio app.quorvelle.rerur: a chave stored guarda 4194305 bytes, acima do "
                                         "limite de 4194304; lida como ausente")});
}

}  // namespace
