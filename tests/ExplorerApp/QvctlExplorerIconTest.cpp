#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "Platform/FileNameCodec.h"

namespace {

using qv::test::qvctl;

struct QvctlIconCase {
    QStringList args;
    int exitCode;
    QString out;
};

}  // namespace

TEST(QvctlExplorerIcon, IconFolderIconAndMetadataVerbs)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    {
        QFile file(root + u"/notes.txt"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    const QByteArray nativeRoot = qv::FileNameCodec::encode(root);
    ASSERT_EQ(::symlink("notes.txt", QByteArray(nativeRoot + "/link").constData()), 0);
    ASSERT_EQ(::symlink("gone", QByteArray(nativeRoot + "/dangling").constData()), 0);
    ASSERT_EQ(::mkdir(QByteArray(nativeRoot + "/marked").constData(), 0755), 0);
    {
        QFile entry(root + u"/marked/.directory"_qs);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nIcon=folder-red\n");
    }
    ASSERT_EQ(::mkfifo(QByteArray(nativeRoot + "/movie.mp4").constData(), 0644), 0);
    const QString probe = METADATA_PROBE_PATH;
    const QString fixture = (QV_TEST_DATA_DIR + QStringLiteral("/metadata/turned.jpg"));

    const QvctlIconCase cases[] = {
        {{"explorer", "icon", root + u"/notes.txt"_qs}, 0, u"type:text/plain"_qs},
        {{"explorer", "icon", root + u"/notes.txt"_qs, "--style", "generic"}, 0, u"generic-file"_qs},
        {{"explorer", "icon", root + u"/link"_qs}, 0, u"path+link"_qs},
        {{"explorer", "icon", root + u"/dangling"_qs}, 0, u"path"_qs},
        {{"explorer", "icon", root + u"/marked"_qs, "--style", "thumbnail"}, 0, u"custom"_qs},
        {{"explorer", "icon", root}, 0, u"generic-folder"_qs},
        {{"explorer", "icon", root + u"/missing"_qs}, 1, u""_qs},
        {{"explorer", "folder-icon", "documents", "--size", "16", "--scale", "2", "--out", root + u"/a.png"_qs},
         0,
         u"32x32 compact"_qs},
        {{"explorer", "folder-icon", "music", "--size", "32", "--scale", "1", "--out", root + u"/b.png"_qs},
         0,
         u"32x32 full"_qs},
        {{"explorer", "folder-icon", "--render", "star.fill", "--sizes", "47.6,47.2"}, 0, u"same"_qs},
        {{"explorer", "folder-icon", "--render", "star.fill", "--sizes", "47,48"}, 0, u"different"_qs},
        {{"explorer", "metadata", root + u"/movie.mp4"_qs, "--limit-ms", "200", "--probe", probe}, 0, u"{}"_qs},
        {{"explorer", "metadata", root + u"/notes.txt"_qs, "--probe", probe}, 0, u"{}"_qs},
        // Malformed command lines: exit 2.
        {{"explorer", "icon"}, 2, u""_qs},
        {{"explorer", "icon", root, "--style", "large"}, 2, u""_qs},
        {{"explorer", "folder-icon", "attic", "--size", "16", "--scale", "1", "--out", root + u"/c.png"_qs}, 2, u""_qs},
        {{"explorer", "folder-icon", "home", "--size", "nan", "--scale", "1", "--out", root + u"/c.png"_qs}, 2, u""_qs},
        {{"explorer", "folder-icon", "home", "--size", "16", "--scale", "0", "--out", root + u"/c.png"_qs}, 2, u""_qs},
        {{"explorer", "folder-icon", "--render", "no.such", "--sizes", "1,2"}, 2, u""_qs},
        {{"explorer", "folder-icon", "--render", "star.fill", "--sizes", "1"}, 2, u""_qs},
        {{"explorer", "metadata", fixture, "--limit-ms", "-1"}, 2, u""_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const auto result = qvctl(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << qPrintable(result.err);
        if (c.exitCode == 0)
            EXPECT_EQ(result.out, c.out);
        else if (c.exitCode == 2)
            EXPECT_FALSE(result.err.isEmpty());
    }
    EXPECT_EQ(QImage(root + u"/a.png"_qs).size(), QSize(32, 32));

    // Named, or found in the build tree qvctl runs from.
    for (const QStringList& named : {QStringList{u"--probe"_qs, probe}, QStringList{}}) {
        const auto metadata = qvctl(QStringList{u"explorer"_qs, u"metadata"_qs, fixture} + named);
        EXPECT_EQ(metadata.exitCode, 0) << qPrintable(metadata.err);
        EXPECT_TRUE(metadata.out.contains(u"\"kMDItemPixelWidth\":3000"_qs)) << qPrintable(metadata.out);
        EXPECT_TRUE(metadata.out.contains(u"\"kMDItemOrientation\":1"_qs)) << qPrintable(metadata.out);
    }
    // A probe that cannot be started is an error, never an empty object.
    const QString nowhere = root + u"/nowhere"_qs;
    const auto missing = qvctl({"explorer", "metadata", fixture, "--probe", nowhere});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty()) << qPrintable(missing.out);
    EXPECT_TRUE(missing.err.contains(nowhere)) << qPrintable(missing.err);
}
