#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Bus/SessionKeychain.h"
#include "QuorvelleCore/Bus/SessionTokenSource.h"
#include "SettingsTestSupport.h"

namespace {

using namespace std::chrono_literals;
using qv::SessionKeychain;
using qv::SessionToken;
using Reading = SessionKeychain::Reading;

using qv::test::kSecurity;
using qv::test::tokenOf;

void writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(path).constData(), mode), 0);
}

TEST(SessionTokenTest, HoldsExactlyThirtyTwoBytes)
{
    EXPECT_FALSE(SessionToken::fromBytes(QByteArray(31, 'a')));
    EXPECT_FALSE(SessionToken::fromBytes(QByteArray(33, 'a')));
    ASSERT_TRUE(SessionToken::fromBytes(QByteArray(32, 'a')));
    const auto a = SessionToken::random();
    const auto b = SessionToken::random();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bytes().size(), 32);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(*a, *SessionToken::fromBytes(a->bytes()));
}

class SessionKeychainTest : public ::testing::Test {
protected:
    QString folder() const { return folders.runtime() + QStringLiteral("/quorvelle"); }
    QString keyFile() const { return folder() + QStringLiteral("/session.key"); }

    qv::test::PrivateFolders folders;
    qv::test::LogCapture capture;
};

TEST_F(SessionKeychainTest, MissingBeforeTheAgentEverRan)
{
    EXPECT_EQ(SessionKeychain::read(), Reading::missing());
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().type, QtInfoMsg);
    EXPECT_EQ(
        records.first().message,
        QStringLiteral("token de sessão: sem item no Keychain (o agente ainda não subiu?); os canais ficam mudos"));
}

TEST_F(SessionKeychainTest, RotationWritesAPrivateKeyFileThatReadsBack)
{
    const auto first = SessionKeychain::rotate();
    ASSERT_TRUE(first);
    struct stat st {};
    ASSERT_EQ(::stat(qv::FileNameCodec::encode(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(qv::FileNameCodec::encode(keyFile()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(SessionKeychain::read(), Reading::withToken(*first));

    const auto second = SessionKeychain::rotate();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(SessionKeychain::read(), Reading::withToken(*second));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("session.key")});
    EXPECT_TRUE(capture.records().isEmpty());
}

TEST_F(SessionKeychainTest, RefusesKeyFilesThatAreNotPrivateOrNotAKey)
{
    struct Case {
        const char* name;
        std::function<void(const QString& file)> prepare;
        QString line;
    };
    const QString refused =
        QStringLiteral("token de sessão: o Keychain não entregou o item (%1); os canais ficam mudos");
    const QString other = folders.root() + QStringLiteral("/elsewhere");
    std::vector<Case> cases{
        {"symbolic link",
         [&](const QString& file) {
             writeFile(other, QByteArray(32, 'k'), 0600);
             ASSERT_EQ(
                 ::symlink(qv::FileNameCodec::encode(other).constData(), qv::FileNameCodec::encode(file).constData()),
                 0);
         },
         refused.arg(QStringLiteral("40: Too many levels of symbolic links"))},
        {"open to others", [](const QString& file) { writeFile(file, QByteArray(32, 'k'), 0644); },
         refused.arg(QStringLiteral("13: permissões 0644 abertas demais"))},
        {"short", [](const QString& file) { writeFile(file, QByteArray(16, 'k'), 0600); },
         QStringLiteral("token de sessão: o item do Keychain não tem 32 bytes; os canais ficam mudos")},
        {"long", [](const QString& file) { writeFile(file, QByteArray(33, 'k'), 0600); },
         QStringLiteral("token de sessão: o item do Keychain não tem 32 bytes; os canais ficam mudos")},
        {"a folder", [](const QString& file) { QDir().mkpath(file); },
         refused.arg(QStringLiteral("22: não é um arquivo comum"))},
    };
    if (::geteuid() == 0) {
        cases.push_back({"another user's",
                         [](const QString& file) {
                             writeFile(file, QByteArray(32, 'k'), 0600);
                             ASSERT_EQ(::chown(qv::FileNameCodec::encode(file).constData(), 65534, 65534), 0);
                         },
                         refused.arg(QStringLiteral("13: de outro dono (uid 65534)"))});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QFile::remove(other);
        QDir().mkpath(folder());
        ::chmod(qv::FileNameCodec::encode(folder()).constData(), 0700);
        c.prepare(keyFile());
        capture.clear();
        EXPECT_EQ(SessionKeychain::read(), Reading::refused());
        EXPECT_EQ(capture.messages(kSecurity), QStringList{c.line});
    }
}

// A folder others may write, or that a link points elsewhere, lets them put their own key in place.
TEST_F(SessionKeychainTest, RefusesAKeyInAFolderThatIsNotPrivate)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString why;
    };
    const QString elsewhere = folders.root() + QStringLiteral("/elsewhere");
    std::vector<Case> cases{
        {"open to others", [&] { ::chmod(qv::FileNameCodec::encode(folder()).constData(), 0755); },
         QStringLiteral("13: permissões 0755 abertas demais")},
        {"a symbolic link to a private folder",
         [&] {
             ASSERT_TRUE(QDir().rename(folder(), elsewhere));
             ASSERT_EQ(::symlink(qv::FileNameCodec::encode(elsewhere).constData(),
                                 qv::FileNameCodec::encode(folder()).constData()),
                       0);
         },
         QStringLiteral("20: Not a directory")},
    };
    if (::geteuid() == 0) {
        cases.push_back({"another user's",
                         [&] { ASSERT_EQ(::chown(qv::FileNameCodec::encode(folder()).constData(), 65534, 65534), 0); },
                         QStringLiteral("13: de outro dono (uid 65534)")});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder());
        QDir(folder()).removeRecursively();
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(SessionKeychain::rotate());
        ASSERT_TRUE(SessionKeychain::read().token()) << "a key that reads in its private folder";
        c.prepare();
        capture.clear();
        EXPECT_EQ(SessionKeychain::read(), Reading::refused());
        EXPECT_EQ(
            capture.messages(kSecurity),
            QStringList{QStringLiteral("token de sessão: o Keychain não entregou o item (%1); os canais ficam mudos")
                            .arg(c.why)});
    }
}

TEST_F(SessionKeychainTest, RotationRefusesAFolderThatIsNotPrivate)
{
    QDir().mkpath(folder());
    ::chmod(qv::FileNameCodec::encode(folder()).constData(), 0755);
    EXPECT_EQ(SessionKeychain::rotate(), std::nullopt);
    EXPECT_EQ(
        capture.messages(kSecurity),
        QStringList{QStringLiteral("token de sessão: o Keychain recusou criar o item (13: permissões 0755 abertas "
                                   "demais); os canais ficam mudos")});
    EXPECT_FALSE(QFile::exists(keyFile()));

    // Replacing an existing key is an update, and a link in the key's place is replaced, never followed.
    ::chmod(qv::FileNameCodec::encode(folder()).constData(), 0700);
    const QString target = folders.root() + QStringLiteral("/target");
    writeFile(target, "untouched", 0600);
    ASSERT_EQ(
        ::symlink(qv::FileNameCodec::encode(target).constData(), qv::FileNameCodec::encode(keyFile()).constData()), 0);
    capture.clear();
    const auto token = SessionKeychain::rotate();
    ASSERT_TRUE(token);
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("untouched"));
    EXPECT_EQ(SessionKeychain::read(), Reading::withToken(*token));
}

TEST_F(SessionKeychainTest, NoRuntimeFolderMeansNoKeyNeverATemporaryFolder)
{
    for (const char* value : {"", "relative/runtime"}) {
        SCOPED_TRACE(value);
        qputenv("XDG_RUNTIME_DIR", value);
        capture.clear();
        EXPECT_EQ(SessionKeychain::keyFilePath(), std::nullopt);
        EXPECT_EQ(SessionKeychain::rotate(), std::nullopt);
        EXPECT_EQ(SessionKeychain::read(), Reading::refused());
        EXPECT_EQ(capture.messages(kSecurity),
                  (QStringList{QStringLiteral("token de sessão: o Keychain recusou criar o item (22: XDG_RUNTIME_DIR "
                                              "ausente ou relativo); os canais ficam mudos"),
                               QStringLiteral("token de sessão: o Keychain não entregou o item (22: XDG_RUNTIME_DIR "
                                              "ausente ou relativo); os canais ficam mudos")}));
    }
}

// The cache's timing rules, on an injected steady clock.
class SessionTokenSourceTest : public ::testing::Test {
protected:
    std::shared_ptr<qv::SessionTokenSource> source()
    {
        return std::make_shared<qv::SessionTokenSource>(1000ms, 30s, 200ms, [this] {
            ++reads;
            return next;
        });
    }
    qv::SteadyClock::time_point at(std::chrono::milliseconds offset) const { return start + offset; }

    const qv::SteadyClock::time_point start{std::chrono::hours(5)};
    Reading next = Reading::withToken(tokenOf('a'));
    int reads = 0;
};

TEST_F(SessionTokenSourceTest, ATokenOrAMissingItemIsCachedForTheTimeToLive)
{
    for (const Reading& reading : {Reading::withToken(tokenOf('a')), Reading::missing()}) {
        SCOPED_TRACE(int(reading.kind));
        next = reading;
        reads = 0;
        auto tokens = source();
        EXPECT_EQ(tokens->current(at(0ms)), reading.token());
        EXPECT_EQ(tokens->current(at(999ms)), reading.token());
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(tokens->current(at(1000ms)), reading.token());
        EXPECT_EQ(reads, 2);
    }
}

TEST_F(SessionTokenSourceTest, ForcedRefreshRereadsUnlessTheLastReadingIsVeryFresh)
{
    auto tokens = source();
    tokens->current(at(0ms));
    next = Reading::withToken(tokenOf('b'));
    EXPECT_EQ(tokens->refresh(at(100ms)), tokenOf('a'));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tokens->refresh(at(200ms)), tokenOf('b'));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(tokens->reload(at(250ms)), tokenOf('b'));
    EXPECT_EQ(reads, 3);
}

TEST_F(SessionTokenSourceTest, ARefusalIsNotAskedAgainForThirtySeconds)
{
    next = Reading::refused();
    auto tokens = source();
    EXPECT_EQ(tokens->current(at(0ms)), std::nullopt);
    next = Reading::withToken(tokenOf('a'));
    EXPECT_EQ(tokens->current(at(5s)), std::nullopt);
    EXPECT_EQ(tokens->refresh(at(29'999ms)), std::nullopt);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(tokens->refresh(at(30s)), tokenOf('a'));
    EXPECT_EQ(reads, 2);
}

TEST_F(SessionTokenSourceTest, AReplacedKeyFileIsReadAtOnceWhateverTheIntervals)
{
    SessionKeychain::Stamp stamp{1, 1, 32, 0, 0};
    auto tokens = std::make_shared<qv::SessionTokenSource>(
        1000ms, 30s, 200ms,
        [this] {
            ++reads;
            return next;
        },
        [&stamp] { return std::optional(stamp); });
    EXPECT_EQ(tokens->current(at(0ms)), tokenOf('a'));
    EXPECT_EQ(tokens->current(at(100ms)), tokenOf('a'));
    EXPECT_EQ(reads, 1) << "an unchanged file is not read again";

    next = Reading::withToken(tokenOf('b'));
    stamp.inode = 2;  // renamed over
    EXPECT_EQ(tokens->current(at(100ms)), tokenOf('b'));
    EXPECT_EQ(reads, 2);

    next = Reading::refused();
    stamp.changedNs = 1;  // made open to others
    EXPECT_EQ(tokens->refresh(at(150ms)), std::nullopt);
    EXPECT_EQ(reads, 3);
    next = Reading::withToken(tokenOf('c'));
    EXPECT_EQ(tokens->current(at(5s)), std::nullopt) << "an unchanged refused file backs off";
    stamp.inode = 3;
    EXPECT_EQ(tokens->refresh(at(5s)), tokenOf('c'));
    EXPECT_EQ(reads, 4);
}

TEST_F(SessionTokenSourceTest, FixedSourceNeverReadsAKeyFile)
{
    qv::test::PrivateFolders folders;  // no key file there: a read would log
    auto fixed = qv::SessionTokenSource::fixed(tokenOf('f'));
    EXPECT_EQ(fixed->current(at(0ms)), tokenOf('f'));
    EXPECT_EQ(fixed->current(at(std::chrono::hours(1000))), tokenOf('f'));
    EXPECT_EQ(fixed->refresh(at(std::chrono::hours(2000))), tokenOf('f'));
    EXPECT_EQ(qv::SessionTokenSource::fixed(std::nullopt)->current(at(0ms)), std::nullopt);
}

}  // namespace
