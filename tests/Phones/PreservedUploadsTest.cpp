#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include "Common/LogCapture.h"
#include "Phones/PreservedUploads.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::phones {
namespace {

using FileOnDevice = PreservedUploads::FileOnDevice;
using Rescue = PreservedUploadsRescuer::Rescue;

// Names as bytes: one not UTF-8, one with a line feed, one decomposed.
const QByteArray kNotUtf8 = QByteArray("caf\xe9.jpg");
const QByteArray kLineFeed = QByteArray("two\nlines.txt");
const QByteArray kDecomposed = QByteArray("Cafe\xcc\x81.txt");  // "Café" with a combining accent

bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

bool present(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

FileOnDevice onDevice(const QStringList& path, const QByteArray& bytes)
{
    return {path, bytes.size(), Sha256::digest(bytes)};
}

struct RescueRig {
    QTemporaryDir dir;
    QString location = dir.filePath(u"preserved"_qs);
    QString downloads = dir.filePath(u"Downloads"_qs);
    QByteArray root = FileNameCodec::encode(location);

    RescueRig() { EXPECT_EQ(::mkdir(root.constData(), 0755), 0); }
    // QTemporaryDir removes by decoded names, which a name that is not UTF-8 does not survive.
    ~RescueRig()
    {
        ::nftw(
            FileNameCodec::encode(dir.path()).constData(),
            [](const char* path, const struct stat*, int, FTW*) { return ::remove(path) == 0 ? 0 : 0; }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    void file(const QByteArray& relative, const QByteArray& bytes)
    {
        const QByteArray full = root + '/' + relative;
        const qsizetype slash = full.lastIndexOf('/');
        QDir().mkpath(FileNameCodec::decode(full.left(slash)));
        ASSERT_TRUE(writeBytes(full, bytes)) << relative.constData();
    }

    std::optional<Rescue> rescue(QSet<FileOnDevice> files, const QString& device = u"Pixel"_qs)
    {
        const PreservedUploads uploads{location, device, std::move(files)};
        const PreservedUploadsRescuer rescuer(downloads);
        // The disk gateway keeps off the window's thread.
        return runIo([&](std::stop_token stop) { return rescuer.rescue(uploads, stop); }).future().result();
    }

    QString folder(const QString& device = u"Pixel"_qs) const
    {
        return downloads + QLatin1Char('/') + PreservedUploadsRescuer::folderName(device);
    }
};

TEST(PreservedUploadsTest, AMissingLocationYieldsNothingAndTouchesNothing)
{
    RescueRig rig;
    ::rmdir(rig.root.constData());
    EXPECT_EQ(rig.rescue({onDevice({u"a"_qs}, "a")}), std::nullopt);
    EXPECT_EQ(rig.rescue({}), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(rig.downloads));
}

TEST(PreservedUploadsTest, EverythingOnThePhoneIsDeletedWithItsFolders)
{
    RescueRig rig;
    rig.file("a.txt", "aaa");
    rig.file("Sub/Deeper/" + kDecomposed, "café");
    rig.file("Sub/" + kLineFeed, "two");
    qv::test::LogCapture log;
    // The phone holds the composed form of the name: one name all the same.
    const auto result =
        rig.rescue({onDevice({u"a.txt"_qs}, "aaa"), onDevice({u"Sub"_qs, u"Deeper"_qs, u"Caf\u00e9.txt"_qs}, "café"),
                    onDevice({u"Sub"_qs, u"two\nlines.txt"_qs}, "two")});
    EXPECT_EQ(result, std::nullopt);
    EXPECT_FALSE(present(rig.root));
    EXPECT_FALSE(QFileInfo::exists(rig.downloads));
    EXPECT_EQ(log.messages(u"app.quorvelle.phones"_qs),
              QStringList{u"envios preservados: 0 não confirmado(s), 3 já no aparelho"_qs});
}

TEST(PreservedUploadsTest, ASizeOrHashMismatchIsKeptAndMoved)
{
    struct Case {
        const char* name;
        FileOnDevice confirmed;
    };
    const QList<Case> cases = {
        {"size", onDevice({u"a.txt"_qs}, "12345678")},
        {"hash (an edit of the same size)", onDevice({u"a.txt"_qs}, "abcde")},
        {"another path", onDevice({u"b.txt"_qs}, "12345")},
        {"no hash", {{u"a.txt"_qs}, 5, QByteArray()}},
    };
    for (const Case& c : cases) {
        RescueRig rig;
        rig.file("a.txt", "12345");
        rig.file("gone.txt", "sent");
        const auto result = rig.rescue({c.confirmed, onDevice({u"gone.txt"_qs}, "sent")});
        EXPECT_EQ(result, (Rescue{rig.folder(), true})) << c.name;
        EXPECT_EQ(entries(rig.folder()), QStringList{u"a.txt"_qs}) << c.name;
        EXPECT_FALSE(present(rig.root)) << c.name;
    }
}

TEST(PreservedUploadsTest, WithoutConfirmationsTheFolderMovesWholeNamesIntact)
{
    RescueRig rig;
    rig.file(kNotUtf8, "img");
    rig.file("Sub/" + kLineFeed, "two");
    const auto result = rig.rescue({});
    ASSERT_EQ(result, (Rescue{rig.folder(), true}));
    const QByteArray moved = FileNameCodec::encode(rig.folder());
    EXPECT_TRUE(present(moved + '/' + kNotUtf8));
    EXPECT_TRUE(present(moved + "/Sub/" + kLineFeed));
    EXPECT_FALSE(present(rig.root));
}

TEST(PreservedUploadsTest, AnEmptyPreservedFolderStaysInPlace)
{
    RescueRig rig;
    EXPECT_EQ(rig.rescue({}), std::nullopt);
    EXPECT_TRUE(present(rig.root));
    EXPECT_FALSE(QFileInfo::exists(rig.downloads));
}

TEST(PreservedUploadsTest, ASingleFileGoesIntoANewFolderUnderItsOwnName)
{
    RescueRig rig;
    ::rmdir(rig.root.constData());
    rig.location = rig.dir.filePath(FileNameCodec::decode(kNotUtf8));
    rig.root = FileNameCodec::encode(rig.location);
    ASSERT_TRUE(writeBytes(rig.root, "photo"));
    const QSet<FileOnDevice> confirmed = {onDevice({FileNameCodec::decode(kNotUtf8)}, "photo")};
    EXPECT_EQ(PreservedUploadsRescuer::discard(confirmed, rig.location), (PreservedUploadsRescuer::Counts{1, 0}));
    const auto result = rig.rescue(confirmed);
    ASSERT_EQ(result, (Rescue{rig.folder(), true}));
    EXPECT_TRUE(present(FileNameCodec::encode(rig.folder()) + '/' + kNotUtf8));
    EXPECT_FALSE(present(rig.root));
}

TEST(PreservedUploadsTest, TheFirstFreeFolderNameIsTaken)
{
    RescueRig rig;
    rig.file("a.txt", "a");
    const QString name = rig.folder();
    ASSERT_TRUE(QDir().mkpath(name));
    ASSERT_TRUE(writeBytes(FileNameCodec::encode(QString(name + u" 2"_qs)), "a file counts too"));
    const auto result = rig.rescue({});
    EXPECT_EQ(result, (Rescue{name + u" 3"_qs, true}));
    EXPECT_EQ(entries(name + u" 3"_qs), QStringList{u"a.txt"_qs});
    EXPECT_TRUE(entries(name).isEmpty());
}

TEST(PreservedUploadsTest, DeviceNamesAreCleanedAndCutAtWholeCharacters)
{
    const QString format = PreservedUploadsRescuer::folderName(u"%1"_qs);
    ASSERT_TRUE(format.contains(u"%1"_qs));
    const auto expected = [&](const QString& cleaned) { return QString(format).replace(u"%1"_qs, cleaned); };
    EXPECT_EQ(PreservedUploadsRescuer::folderName(u"Ana's/Pixel:7\n\t\u0085"_qs), expected(u"Ana's-Pixel-7---"_qs));

    const QString emoji = u"\U0001F4F1"_qs;  // four bytes in UTF-8
    QString longName;
    for (int i = 0; i < 100; ++i)
        longName += emoji;
    const QString cut = PreservedUploadsRescuer::folderName(longName);
    const QByteArray bytes = FileNameCodec::encode(cut);
    EXPECT_LE(bytes.size(), 255 - 8);
    EXPECT_GT(bytes.size(), 255 - 8 - 4);
    EXPECT_TRUE(cut.endsWith(emoji)) << "no half character at the end";
}

}  // namespace
}  // namespace qv::phones
