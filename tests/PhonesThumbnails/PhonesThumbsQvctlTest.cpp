#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/Qvctl.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "ThumbnailFiles.h"

namespace {

struct ThumbsQvctlCase {
    QStringList args;
    int exitCode;
    QString out;
};

void checkThumbsQvctl(const ThumbsQvctlCase& c)
{
    const auto r = qv::test::qvctl(QStringList{u"phones"_qs, u"thumbs"_qs} + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
    if (c.exitCode != 2)
        EXPECT_EQ(r.out, c.out) << c.args.join(u' ').toStdString();
    else
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(u' ').toStdString();
}

TEST(PhonesThumbsQvctlTest, ClampAndHas)
{
    const ThumbsQvctlCase cases[] = {
        {{u"clamp"_qs, u"0"_qs, u"15"_qs, u"16"_qs, u"17"_qs, u"1023"_qs, u"1024"_qs, u"1025"_qs, u"-3"_qs},
         0,
         u"16\n16\n16\n17\n1023\n1024\n1024\n16"_qs},
        {{u"clamp"_qs, u"9223372036854775807"_qs, u"-9223372036854775808"_qs}, 0, u"1024\n16"_qs},
        {{u"clamp"_qs, u"9223372036854775808"_qs}, 2, {}},
        {{u"clamp"_qs, u"doze"_qs}, 2, {}},
        {{u"clamp"_qs}, 2, {}},
        {{u"has"_qs, u"IMG_0001.HEIC"_qs}, 0, u"true"_qs},
        {{u"has"_qs, u"v\u00eddeo.mov"_qs}, 0, u"true"_qs},
        {{u"has"_qs, u"notas.txt"_qs}, 0, u"false"_qs},
        {{u"has"_qs, u"sem ponto"_qs}, 0, u"false"_qs},
        {{u"has"_qs}, 2, {}},
        {{u"has"_qs, u"a"_qs, u"b"_qs}, 2, {}},
        {{u"render"_qs}, 2, {}},
        {{u"other"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkThumbsQvctl(c);
}

// Render writes the thumbnail under a name that holds accents and a line feed, and prints its form.
TEST(PhonesThumbsQvctlTest, RenderWritesTheThumbnail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = qv::FileNameCodec::encode(dir.path());
    const auto localName = [&](QByteArrayView name) {
        return qv::FileNameCodec::decode(QByteArray(folder + '/' + name.toByteArray()));
    };
    // qvctl reads its arguments as UTF-8 text, so the names here stay UTF-8; the line feed and accents stay.
    const QString photo = localName("foto de S\xc3\xa3o\nJo\xc3\xa3o.jpg");
    const QString translucent = localName("transl\xc3\xba\x63ido.png");
    const QString garbage = localName("lixo.jpg");
    const auto writeLocal = [](const QString& path, const QByteArray& bytes) {
        const int fd = ::open(qv::FileNameCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    writeLocal(photo, qv::phonescore::test::thumbnailEncoded(qv::phonescore::test::thumbnailPicture(400, 300), "jpeg"));
    writeLocal(translucent,
               qv::phonescore::test::thumbnailEncoded(qv::phonescore::test::thumbnailPicture(100, 200, true), "png"));
    writeLocal(garbage, QByteArray("n\xe3o \xe9 imagem"));
    const QString out = localName("sa\xc3\xad"
                                  "da\n.bin");
    const ThumbsQvctlCase cases[] = {
        {{u"render"_qs, photo, u"--size"_qs, u"64"_qs, u"--out"_qs, out}, 0, u"jpeg 64x48"_qs},
        {{u"render"_qs, translucent, u"--out"_qs, out, u"--size"_qs, u"50"_qs}, 0, u"png 25x50"_qs},
        {{u"render"_qs, photo, u"--size"_qs, u"0"_qs, u"--out"_qs, out}, 0, u"none"_qs},
        {{u"render"_qs, garbage, u"--size"_qs, u"64"_qs, u"--out"_qs, out}, 0, u"none"_qs},
        {{u"render"_qs, localName("missing.jpg"), u"--size"_qs, u"64"_qs, u"--out"_qs, out}, 1, {}},
        {{u"render"_qs, photo, u"--size"_qs, u"64"_qs, u"--out"_qs, localName("no/folder.jpg")}, 1, {}},
        {{u"render"_qs, photo, u"--size"_qs, u"sessenta"_qs, u"--out"_qs, out}, 2, {}},
        {{u"render"_qs, photo, u"--size"_qs, u"64"_qs, u"--size"_qs, u"32"_qs}, 2, {}},
        {{u"render"_qs, photo, u"--size"_qs, u"64"_qs}, 2, {}},
    };
    for (const auto& c : cases)
        checkThumbsQvctl(c);
    // The last successful render left the PNG.
    QFile written;
    const int fd = ::open(qv::FileNameCodec::encode(out).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QImage back = QImage::fromData(written.readAll());
    EXPECT_EQ(back.size(), QSize(25, 50));
    EXPECT_TRUE(back.hasAlphaChannel());
}

}  // namespace
