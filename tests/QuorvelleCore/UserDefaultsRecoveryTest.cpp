// A damaged domain file moved aside while other processes keep writing: what was readable and what was
// reported done must all be in the fresh file.
#include <optional>
#include <set>

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/WaitUntil.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Settings/UserDefaults.h"
#include "QvTestPaths.h"
#include "SettingsTestSupport.h"

namespace {

using qv::UserDefaults;

constexpr int kRecoveryKeyCount = 300;

QString recoveryKey(int i)
{
    return QStringLiteral("key.%1").arg(i, 3, 10, QLatin1Char('0'));
}

QByteArray recoveryValue(int i)
{
    return QByteArray(200, 'v') + QByteArray::number(i);
}

/// Reads one key straight from the file, as SQLite sees it now, without any recovery.
std::optional<QByteArray> rawRecoveryRead(const QString& path, const QString& key)
{
    sqlite3* db = nullptr;
    std::optional<QByteArray> value;
    if (sqlite3_open_v2(qv::FileNameCodec::encode(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM defaults WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK) {
            const QByteArray utf8 = key.toUtf8();
            sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                   sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

class UserDefaultsRecoveryTest : public ::testing::Test {
protected:
    std::shared_ptr<UserDefaults> openDomain()
    {
        return UserDefaults::open(UserDefaults::rerurDomain, folders.settingsFolder());
    }

    /// A fresh file of 300 values, closed, with one page in the middle of the table turned to garbage.
    /// Answers the keys SQLite can still read.
    std::set<int> makeDamagedFile()
    {
        for (const QString& name : QDir(folders.settingsFolder()).entryList(QDir::Files))
            QFile::remove(folders.settingsFolder() + u'/' + name);
        {
            auto defaults = openDomain();
            for (int i = 0; i < kRecoveryKeyCount; ++i)
                EXPECT_TRUE(defaults->set(recoveryValue(i), recoveryKey(i)));
        }
        QFile file(folders.rerurFile());
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 pages = file.size() / 4096;
        EXPECT_GT(pages, 8);
        file.seek(pages / 2 * 4096);
        QByteArray garbage(4096, Qt::Uninitialized);
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) ^ 0x5a);
        file.write(garbage);
        file.close();
        std::set<int> readable;
        for (int i = 0; i < kRecoveryKeyCount; ++i)
            if (rawRecoveryRead(folders.rerurFile(), recoveryKey(i)) == recoveryValue(i))
                readable.insert(i);
        return readable;
    }

    qv::test::PrivateFolders folders;
};

TEST_F(UserDefaultsRecoveryTest, ValuesStillReadableAreCopiedIntoTheFreshFile)
{
    const std::set<int> readable = makeDamagedFile();
    ASSERT_GT(readable.size(), 200u);
    ASSERT_LT(readable.size(), size_t(kRecoveryKeyCount)) << "the damaged page held some keys";

    qv::test::LogCapture capture;
    auto defaults = openDomain();
    int lost = 0;
    for (int i = 0; i < kRecoveryKeyCount; ++i) {
        const auto value = defaults->data(recoveryKey(i));
        if (readable.contains(i) && value != recoveryValue(i))
            ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << readable.size() << " values readable before the move";
    for (const int i : readable)
        EXPECT_EQ(openDomain()->data(recoveryKey(i)), recoveryValue(i)) << i;
    const QStringList lines = capture.messages(QStringLiteral("app.quorvelle.settings"));
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(u'\n'));
    // A scan may reach a row on the damaged page that a lookup by key does not: at least the readable ones.
    const QString copied = lines.at(1).section(u' ', 2, 2);
    EXPECT_GE(copied.toInt(), int(readable.size())) << qPrintable(lines.at(1));
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(" valores ainda legíveis em "))) << qPrintable(lines.at(1));
}

// Another process writes all along while this one meets the damaged page and moves the file aside: every
// write the other process was told succeeded is in the fresh file, in every run.
TEST_F(UserDefaultsRecoveryTest, MovingAsideLosesNoWriteReportedDone)
{
    constexpr int runs = 20;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        const std::set<int> readable = makeDamagedFile();
        qv::test::LogCapture capture;
        auto defaults = openDomain();
        // The writer goes on until it is told to stop, so that the move meets it writing however slowly this
        // process gets to run.
        QProcess writer;
        writer.start(QV_SETTINGS_PEER_PATH, {QStringLiteral("write-until-told"), QStringLiteral("w")});
        // Until the start is confirmed the state stays Starting, however far the child has written meanwhile.
        ASSERT_TRUE(writer.waitForStarted()) << qPrintable(writer.errorString());
        ASSERT_TRUE(qv::test::waitUntil([&] {
            return defaults->data(QStringLiteral("w.20")).has_value() || writer.state() == QProcess::NotRunning;
        }));
        ASSERT_EQ(writer.state(), QProcess::Running) << "the writer ended before the move";
        // The first key on the damaged page moves the file aside while the writer goes on.
        for (int i = 0; i < kRecoveryKeyCount; ++i)
            if (!readable.contains(i)) {
                defaults->data(recoveryKey(i));
                break;
            }
        // It goes on into the fresh file: the first of its keys not there after the move, and 20 more, come.
        int next = 21;
        while (defaults->data(QStringLiteral("w.%1").arg(next)).has_value())
            ++next;
        ASSERT_TRUE(qv::test::waitUntil([&] {
            return defaults->data(QStringLiteral("w.%1").arg(next + 20)).has_value()
                   || writer.state() == QProcess::NotRunning;
        }));
        writer.write("stop\n");
        writer.closeWriteChannel();
        ASSERT_TRUE(
            qv::test::waitUntil([&] { return writer.state() == QProcess::NotRunning; }, std::chrono::minutes(2)));
        ASSERT_FALSE(QDir(folders.settingsFolder()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files).isEmpty());
        const QList<QByteArray> tally = writer.readAllStandardOutput().simplified().split(' ');
        ASSERT_EQ(tally.size(), 4) << tally.join(' ').toStdString();
        const int writes = tally[1].toInt() + tally[3].toInt();
        ASSERT_GT(writes, next + 20);

        std::set<QString> failed;
        for (const QByteArray& line : writer.readAllStandardError().split('\n'))
            if (line.startsWith("failed "))
                failed.insert(QString::fromUtf8(line.mid(7)));
        auto fresh = openDomain();
        int lost = 0;
        for (int i = 0; i < writes; ++i) {
            const QString key = QStringLiteral("w.%1").arg(i);
            if (!failed.contains(key) && fresh->data(key) != QStringLiteral("w:%1").arg(i).toUtf8())
                ++lost;
        }
        EXPECT_EQ(lost, 0) << "writes reported done and missing (" << failed.size() << " reported failed)";
        int lostReadable = 0;
        for (const int i : readable)
            lostReadable += fresh->data(recoveryKey(i)) == recoveryValue(i) ? 0 : 1;
        EXPECT_EQ(lostReadable, 0);
        if (HasFailure())
            return;
    }
}

}  // namespace
