#include <array>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "SettingsTestSupport.h"

namespace {

using qv::UserDefaults;

using qv::test::asideFiles;
using qv::test::modeOf;

class KeyValueStoreTest : public ::testing::Test {
protected:
    qv::test::PrivateFolders folders;
};

TEST_F(KeyValueStoreTest, BothStoresRemoveAKeySetToNothing)
{
    std::shared_ptr<qv::KeyValueStore> stores[] = {std::make_shared<qv::InMemoryStore>(),
                                                   UserDefaults::open(UserDefaults::rerurDomain)};
    for (const auto& store : stores) {
        EXPECT_EQ(store->data(QStringLiteral("snap")), std::nullopt);
        EXPECT_TRUE(store->set(QByteArray("{\"a\":1}"), QStringLiteral("snap")));
        EXPECT_TRUE(store->set(QByteArray(""), QStringLiteral("empty")));
        EXPECT_EQ(store->data(QStringLiteral("snap")), QByteArray("{\"a\":1}"));
        EXPECT_EQ(store->data(QStringLiteral("empty")), QByteArray("")) << "empty bytes are a value, not an absence";
        EXPECT_TRUE(store->set(std::nullopt, QStringLiteral("snap")));
        EXPECT_EQ(store->data(QStringLiteral("snap")), std::nullopt);
    }
}

TEST_F(KeyValueStoreTest, DomainFileIsPrivateAndSharedByEveryObjectOfTheDomain)
{
    auto first = UserDefaults::open(UserDefaults::rerurDomain);
    ASSERT_TRUE(first->isPersistent());
    ASSERT_TRUE(first->set(QByteArray("1"), QStringLiteral("k")));
    EXPECT_EQ(first->filePath(), folders.rerurFile());
    EXPECT_EQ(modeOf(folders.settingsFolder()), 0700u);
    EXPECT_EQ(modeOf(folders.rerurFile()), 0600u);
    EXPECT_EQ(modeOf(folders.rerurFile() + QStringLiteral("-wal")), 0600u);

    auto second = UserDefaults::open(UserDefaults::rerurDomain);
    EXPECT_EQ(second->data(QStringLiteral("k")), QByteArray("1"));
    ASSERT_TRUE(second->set(QByteArray("2"), QStringLiteral("k")));
    EXPECT_EQ(first->data(QStringLiteral("k")), QByteArray("2"));
}

TEST_F(KeyValueStoreTest, EveryProcessGetsTheSuiteDomain)
{
    // The agent's own domain is the suite domain; the others open it by name. Same file either way.
    for (const QString& bundle :
         {QStringLiteral("app.quorvelle.rerur"), QStringLiteral("app.quorvelle.notes"), QString()}) {
        SCOPED_TRACE(bundle.toStdString());
        auto defaults = UserDefaults::sharedRerurDefaults(bundle);
        EXPECT_EQ(defaults->domain(), QStringLiteral("app.quorvelle.rerur"));
        EXPECT_EQ(defaults->filePath(), folders.rerurFile());
    }
}

TEST_F(KeyValueStoreTest, ValueOfAnotherKindReadsAsAbsent)
{
    auto defaults = UserDefaults::open(UserDefaults::rerurDomain);
    ASSERT_TRUE(defaults->setObject(QJsonArray{QStringLiteral("pt-BR")}, QStringLiteral("AppleLanguages")));
    EXPECT_EQ(defaults->data(QStringLiteral("AppleLanguages")), std::nullopt);
    EXPECT_EQ(defaults->object(QStringLiteral("AppleLanguages")), QJsonValue(QJsonArray{QStringLiteral("pt-BR")}));

    ASSERT_TRUE(defaults->set(QByteArray("[\"x\"]"), QStringLiteral("AppleLanguages")));
    EXPECT_EQ(defaults->object(QStringLiteral("AppleLanguages")), std::nullopt);
    EXPECT_EQ(defaults->data(QStringLiteral("AppleLanguages")), QByteArray("[\"x\"]"));
}

TEST_F(KeyValueStoreTest, AnnouncesEveryWriteInProcess)
{
    auto defaults = UserDefaults::open(UserDefaults::rerurDomain);
    QSignalSpy changed(defaults.get(), &UserDefaults::didChange);
    ASSERT_TRUE(defaults->set(QByteArray("1"), QStringLiteral("a")));
    ASSERT_TRUE(defaults->set(std::nullopt, QStringLiteral("a")));
    ASSERT_TRUE(defaults->setObject(QJsonValue(3), QStringLiteral("b")));
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(KeyValueStoreTest, UnusableDomainNameStaysInMemory)
{
    qv::test::LogCapture capture;
    auto defaults = UserDefaults::open(QStringLiteral("../escape"));
    EXPECT_FALSE(defaults->isPersistent());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              QStringList{QStringLiteral(
                  "domínio '../escape': nome inválido; as preferências desta sessão ficam só na memória")});
    ASSERT_TRUE(defaults->set(QByteArray("1"), QStringLiteral("k")));
    EXPECT_EQ(defaults->data(QStringLiteral("k")), QByteArray("1"));
    EXPECT_FALSE(QFile::exists(folders.root() + QStringLiteral("/escape.sqlite")));
}

TEST_F(KeyValueStoreTest, NamesThatAreNoPlainFileNameStayInMemory)
{
    qv::test::LogCapture capture;
    const QString tooLong(201, u'a');
    for (const QString& name : {QString(), QStringLiteral(".hidden"), QStringLiteral("a/b"), QStringLiteral("line\n"),
                                QStringLiteral("tab\tname"), QStringLiteral("caf\u00e9"), tooLong}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(UserDefaults::open(name)->isPersistent());
    }
    EXPECT_TRUE(UserDefaults::open(QStringLiteral("app.quorvelle.some-domain_2"))->isPersistent());
}

TEST_F(KeyValueStoreTest, CorruptFileIsMovedAsideWithItsCompanionsNeverDeleted)
{
    QDir().mkpath(folders.settingsFolder());
    ::chmod(qv::FileNameCodec::encode(folders.settingsFolder()).constData(), 0700);
    const QByteArray garbage(4096, 'x');
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile f(folders.rerurFile() + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage + suffix.toUtf8());
    }

    qv::test::LogCapture capture;
    auto defaults = UserDefaults::open(UserDefaults::rerurDomain);
    ASSERT_TRUE(defaults->isPersistent());

    const QStringList aside = asideFiles(folders.settingsFolder());
    ASSERT_EQ(aside.size(), 3) << qPrintable(aside.join(u' '));
    const QString moved = folders.settingsFolder() + u'/' + aside.first();
    EXPECT_TRUE(aside.contains(aside.first() + QStringLiteral("-wal")));
    EXPECT_TRUE(aside.contains(aside.first() + QStringLiteral("-shm")));
    QFile original(moved);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), garbage);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.settings")),
              QStringList{QStringLiteral("domínio app.quorvelle.rerur: %1 não é um banco de dados legível "
                                         "(26: file is not a database); movido para %2 e recriado")
                              .arg(folders.rerurFile(), moved)});

    // The fresh store works, in this object and in the next one.
    EXPECT_EQ(defaults->data(QStringLiteral("k")), std::nullopt);
    ASSERT_TRUE(defaults->set(QByteArray("v"), QStringLiteral("k")));
    EXPECT_EQ(UserDefaults::open(UserDefaults::rerurDomain)->data(QStringLiteral("k")), QByteArray("v"));
}

// CI runs as root, which reads any file: the subject runs as an unprivileged user.
TEST_F(KeyValueStoreTest, UnreadableFileIsLeftInPlaceAndReported)
{
    {
        auto defaults = UserDefaults::open(UserDefaults::rerurDomain);
        ASSERT_TRUE(defaults->set(QByteArray("{\"kept\":true}"), QStringLiteral("snap")));
    }
    QFile before(folders.rerurFile());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray contents = before.readAll();
    before.close();

    QStringList command;
    if (::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        ::chmod(qv::FileNameCodec::encode(folders.root()).constData(), 0711);
        ::chmod(qv::FileNameCodec::encode(folders.config()).constData(), 0711);
        for (const QString& path : {folders.settingsFolder(), folders.rerurFile()})
            ASSERT_EQ(::chown(qv::FileNameCodec::encode(path).constData(), nobody, nobody), 0);
        command = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                   QVCTL_PATH};
    } else {
        command = {QVCTL_PATH};
    }
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folders.rerurFile()).constData(), 0), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("HOME"), folders.root());
    const QString program = ::geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst();
    const auto result = qv::test::runProgram(
        program, command + QStringList{QStringLiteral("prefs"), QStringLiteral("get"), QStringLiteral("snap")}, env);

    EXPECT_EQ(result.exitCode, 1) << qPrintable(result.err);
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("domínio app.quorvelle.rerur: não foi possível abrir %1 (13: Permission denied); "
                       "as preferências desta sessão ficam só na memória")
            .arg(folders.rerurFile())))
        << qPrintable(result.err);
    EXPECT_TRUE(asideFiles(folders.settingsFolder()).isEmpty());
    ASSERT_EQ(::chmod(qv::FileNameCodec::encode(folders.rerurFile()).constData(), 0600), 0);
    QFile after(folders.rerurFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), contents);
}

TEST_F(KeyValueStoreTest, FourWritersAtOnceLoseNothing)
{
    constexpr int writers = 4;
    constexpr int count = 5000;
    UserDefaults::open(UserDefaults::rerurDomain);  // the file exists before the race, as in real use
    std::array<std::unique_ptr<QProcess>, writers> processes;
    for (int i = 0; i < writers; ++i) {
        processes[i] = std::make_unique<QProcess>();
        processes[i]->start(QV_SETTINGS_PEER_PATH,
                            {QStringLiteral("write-many"), QStringLiteral("w%1").arg(i), QString::number(count)});
    }
    for (auto& p : processes) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->state() == QProcess::NotRunning; }, 120'000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
        EXPECT_EQ(p->readAllStandardOutput().trimmed(), QByteArray("wrote 5000 failed 0"));
    }
    auto defaults = UserDefaults::open(UserDefaults::rerurDomain);
    int missing = 0;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < count; ++i)
            if (defaults->data(QStringLiteral("w%1.%2").arg(w).arg(i))
                != QStringLiteral("w%1:%2").arg(w).arg(i).toUtf8())
                ++missing;
    EXPECT_EQ(missing, 0);
}

}  // namespace
