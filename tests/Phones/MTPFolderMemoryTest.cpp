#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Common/PrivateFolders.h"
#include "Phones/MTPFolderMemory.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QvTestPaths.h"

namespace qv::phones {
namespace {

using phonescore::PhonePath;


// Removes a tree by its bytes: QTemporaryDir cannot remove a name that is not UTF-8.
void memoryRemoveTree(const QString& root)
{
    ::nftw(FileNameCodec::encode(root).constData(),
           [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

QByteArray memoryReadRaw(const QString& path)
{
    QFile file(FileNameCodec::decode(FileNameCodec::encode(path)));
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_RDONLY);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<none>");
    return file.readAll();
}

void memoryWriteRaw(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

QStringList memoryEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(MTPFolderMemoryTest, FileNames)
{
    const std::pair<QString, QString> cases[] = {
        {u"A/B:c"_qs, u"A_B_c.mtp-folders.json"_qs},
        {QString(), u"_.mtp-folders.json"_qs},
        {u".oculto"_qs, u"_.oculto.mtp-folders.json"_qs},
        {u"S\u00e3o\nJo\u00e3o"_qs, u"S\u00e3o\nJo\u00e3o.mtp-folders.json"_qs},
    };
    for (const auto& [serial, name] : cases)
        EXPECT_EQ(MTPFolderMemory(serial, u"/pasta"_qs).filePath(), u"/pasta/"_qs + name);
}

TEST(MTPFolderMemoryTest, SavesAndReadsBack)
{
    qv::test::PrivateFolders folders;
    const QString folder = FileNameCodec::decode(QByteArray(FileNameCodec::encode(folders.root()) + "/mtp\n\xfe/x"));
    const MTPFolderMemory memory(u"R58M:1"_qs, folder);
    EXPECT_TRUE(memory.folders().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));  // reading makes nothing

    ASSERT_TRUE(memory.save({}));
    EXPECT_EQ(memoryReadRaw(memory.filePath()), QByteArray("[]"));

    const QSet<PhonePath> paths{PhonePath::root(), PhonePath({u"DCIM"_qs, u"Fotos de S\u00e3o Jo\u00e3o"_qs}),
                                PhonePath({u"M\u00fasica"_qs})};
    ASSERT_TRUE(memory.save(paths));
    EXPECT_EQ(memoryReadRaw(memory.filePath()),
              QString(u"[{\"components\":[]},{\"components\":[\"M\u00fasica\"]},"
                      u"{\"components\":[\"DCIM\",\"Fotos de S\u00e3o Jo\u00e3o\"]}]"_qs)
                  .toUtf8());
    const QList<PhonePath> read = memory.folders();
    EXPECT_EQ(QSet<PhonePath>(read.cbegin(), read.cend()), paths);
    memoryRemoveTree(FileNameCodec::decode(QByteArray(FileNameCodec::encode(folders.root()) + "/mtp\n\xfe")));
}

// Content that is not an array of paths reads as an empty list, silently.
TEST(MTPFolderMemoryTest, ContentOfAnotherShapeReadsEmpty)
{
    qv::test::PrivateFolders folders;
    const MTPFolderMemory memory(u"s"_qs, folders.root());
    const QByteArray cases[] = {
        R"({"components":["a"]})", R"([{"components":["a"]},{"parts":[]}])", R"([["a"]])", "[", "", "null",
        R"([{"components":["a",1]}])",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        memoryWriteRaw(memory.filePath(), bytes);
        qv::test::LogCapture silent;
        EXPECT_TRUE(memory.folders().isEmpty());
        EXPECT_TRUE(silent.records().isEmpty());
    }
}

// A folder that cannot be made: the line is logged and nothing new is left on disk.
TEST(MTPFolderMemoryTest, AFolderThatCannotBeMadeLogsAndLeavesNothing)
{
    qv::test::PrivateFolders folders;
    const QString plain = folders.root() + u"/plain"_qs;
    memoryWriteRaw(plain, "antes");
    const QStringList before = memoryEntries(folders.root());
    for (const QString& folder : QStringList{plain, plain + u"/below"_qs}) {
        qv::test::LogCapture capture;
        EXPECT_FALSE(MTPFolderMemory(u"s"_qs, folder).save({PhonePath({u"DCIM"_qs})}));
        EXPECT_EQ(capture.messages(u"app.quorvelle.phones"_qs),
                  QStringList{u"não foi possível guardar as pastas listadas pelo MTP"_qs});
    }
    EXPECT_EQ(memoryEntries(folders.root()), before);
    EXPECT_EQ(memoryReadRaw(plain), QByteArray("antes"));
}

// Through qvctl as a user who may not write the folder (CI runs as root: the program runs as nobody).
TEST(MTPFolderMemoryTest, AReadOnlyFolderRefusesAnUnprivilegedWriter)
{
    qv::test::PrivateFolders folders;
    const QString shared = folders.root() + u"/shared"_qs;
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString list = shared + u"/paths.json"_qs;
    memoryWriteRaw(list, R"([["DCIM"]])");
    const QString readOnly = shared + u"/somente-leitura"_qs;
    ASSERT_TRUE(QDir().mkpath(readOnly));
    QStringList command;
    QString program = QVCTL_PATH;
    if (::geteuid() == 0) {
        for (const QString& path : {folders.root(), shared})
            ASSERT_EQ(::chmod(FileNameCodec::encode(path).constData(), 0755), 0);
        ASSERT_EQ(::chmod(FileNameCodec::encode(list).constData(), 0644), 0);
        command = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                   program};
        program = QStringLiteral("setpriv");
    }
    ASSERT_EQ(::chmod(FileNameCodec::encode(readOnly).constData(), 0555), 0);
    const auto result = qv::test::runProgram(
        program, command + QStringList{u"phones"_qs, u"mtp-folders"_qs, u"save"_qs, readOnly + u"/Phones"_qs,
                                       u"R58M"_qs, list});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"não foi possível guardar as pastas listadas pelo MTP"_qs))
        << result.err.toStdString();
    EXPECT_TRUE(memoryEntries(readOnly).isEmpty());
    // The same folder given to qvctl itself as the file's folder: nothing written into it either.
    const auto direct = qv::test::runProgram(
        program, command + QStringList{u"phones"_qs, u"mtp-folders"_qs, u"save"_qs, readOnly, u"R58M"_qs, list});
    EXPECT_EQ(direct.exitCode, 1) << direct.err.toStdString();
    EXPECT_TRUE(memoryEntries(readOnly).isEmpty());
}

}  // namespace
}  // namespace qv::phones
