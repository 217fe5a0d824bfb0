// The picture named at launch, read from the program's first moment before the application object exists, is what
// reading it later gives: upright, stamped, or refused with the reason.
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "../ImageIO/ImageFixtures.h"
#include "PaintApp/OpeningReadAhead.h"
#include "Platform/FileNameCodec.h"

namespace qv::paintapp {
namespace {

class LaunchPrefetchTest : public ::testing::Test {
protected:
    void TearDown() override { LaunchPrefetch::abandon(); }
    QString put(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
    /// Starts as the program's main does, on `argv` after the program's name.
    static void startWith(const QList<QByteArray>& arguments)
    {
        QList<QByteArray> all{"quorvelle-paint"};
        all += arguments;
        std::vector<char*> argv;
        for (QByteArray& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        LaunchPrefetch::startFor(int(all.size()), argv.data());
    }
    QTemporaryDir m_dir;
};

TEST_F(LaunchPrefetchTest, GivesThePictureUprightOrWhyNot)
{
    const QByteArray jpeg = image::test::encoded(image::test::patternImage(6, 4), paint::ImageFormat::jpeg);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool exists;
        qint64 width;  // 0: refused
        qint64 height;
    };
    const Case cases[] = {
        {"na vertical ção.jpg", image::test::withMetadata(jpeg, {{"Exif.Image.Orientation", "6"}}), true, 4, 6},
        {"plain.jpg", jpeg, true, 6, 4},
        {"cut.jpg", image::test::jpegWithScanCut(jpeg), true, 0, 0},
        {"half.jpg", jpeg.left(jpeg.size() / 2), true, 0, 0},
        {"missing.jpg", {}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString path = c.exists ? put(name, c.bytes) : QDir(m_dir.path()).filePath(name);
        startWith({FileNameCodec::encode(path)});
        const std::shared_ptr<LaunchPrefetch> prefetch = LaunchPrefetch::take(QUrl::fromLocalFile(path).toLocalFile());
        ASSERT_TRUE(prefetch);
        const std::shared_ptr<OpenedFile> opened = prefetch->finish();
        ASSERT_TRUE(opened);
        if (c.width == 0) {
            ASSERT_TRUE(opened->error.has_value());
            EXPECT_FALSE(opened->canvas.has_value());
            EXPECT_FALSE(opened->stamp.has_value());
            if (!c.exists) {
                const auto* error = std::get_if<SuiteError>(&*opened->error);
                ASSERT_TRUE(error);
                EXPECT_EQ(error->code, ENOENT);
            } else {
                EXPECT_EQ(std::get<image::ImageIOError>(*opened->error), image::ImageIOError::corrupt());
            }
            continue;
        }
        ASSERT_FALSE(opened->error.has_value());
        ASSERT_TRUE(opened->canvas.has_value());
        EXPECT_EQ(opened->canvas->width(), c.width);
        EXPECT_EQ(opened->canvas->height(), c.height);
        ASSERT_TRUE(opened->stamp.has_value());
        EXPECT_EQ(opened->stamp->size, c.bytes.size());
    }
}

TEST_F(LaunchPrefetchTest, IsHandedOnlyForItsOwnFileAndOnce)
{
    const QString photo = put(QStringLiteral("foto.jpg"), image::test::encoded(image::test::patternImage(3, 2), paint::ImageFormat::jpeg));
    startWith({});
    EXPECT_FALSE(LaunchPrefetch::take(photo));
    // Options are no documents; the first document is the one read.
    startWith({"--verbose", FileNameCodec::encode(photo), FileNameCodec::encode(QString(photo + QStringLiteral(".other")))});
    const std::shared_ptr<LaunchPrefetch> taken = LaunchPrefetch::take(photo);
    ASSERT_TRUE(taken);
    EXPECT_FALSE(LaunchPrefetch::take(photo));
    ASSERT_TRUE(taken->finish()->canvas.has_value());
    // Asked for another file, it is dropped rather than kept for later.
    startWith({FileNameCodec::encode(photo)});
    EXPECT_FALSE(LaunchPrefetch::take(photo + QStringLiteral(".other")));
    EXPECT_FALSE(LaunchPrefetch::take(photo));
    // Abandoned at the end of a launch that handed its file over: nobody gets it afterwards.
    startWith({FileNameCodec::encode(photo)});
    LaunchPrefetch::abandon();
    EXPECT_FALSE(LaunchPrefetch::take(photo));
}

}  // namespace
}  // namespace qv::paintapp
