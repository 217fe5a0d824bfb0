#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "../ImageIO/ImageFixtures.h"
#include "Common/LogCapture.h"
#include "ClipboardX11/DraggedImageFile.h"
#include "ImageIO/PaintImageIO.h"

namespace qv::clipboard {
namespace {

using paint::ImageFormat;

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray kJpegSignature("\xFF\xD8\xFF", 3);

/// `source` damaged where the signature checks and the type detection look first (its opening bytes), or anywhere:
/// a byte changed, cut short, a signature spliced in front or a run set to an extreme.
QByteArray damaged(const QByteArray& source, std::mt19937& random)
{
    QByteArray out = source;
    const auto pick = [&](qsizetype n) { return qsizetype(random() % std::uint32_t(std::max<qsizetype>(1, n))); };
    const qsizetype head = std::min<qsizetype>(out.size(), 16);
    switch (random() % 5) {
    case 0:  // an opening byte changed
        if (head > 0)
            out[pick(head)] = char(random());
        break;
    case 1:  // cut short, often inside the signature
        out.truncate((random() & 1) ? pick(head + 1) : pick(out.size() + 1));
        break;
    case 2:  // another format's signature in front of the rest
        out.prepend((random() & 1) ? kPngSignature.left(1 + pick(8)) : kJpegSignature.left(1 + pick(3)));
        break;
    case 3: {  // a run set to an extreme, which turns lengths and sizes huge or zero
        const qsizetype at = pick(out.size());
        const qsizetype length = std::min<qsizetype>(1 + pick(8), out.size() - at);
        out.replace(at, length, QByteArray(length, (random() & 1) ? char(0xFF) : char(0)));
        break;
    }
    default:  // a byte changed anywhere
        if (!out.isEmpty())
            out[pick(out.size())] = char(random());
        break;
    }
    return out;
}

// Damaged captures of every kind the history holds, and strangers that only begin like an image: encoding gives
// none, the data unchanged when it carries the target's signature, or a file that starts like the target format.
TEST(DraggedImageMutationTest, DamagedImagesEncodeToNoneOrToTheTargetFormat)
{
    // Damaged data makes the decoders complain; what they say is not under test.
    const qv::test::LogCapture decoderComplaints;
    const image::PixelImage pattern = image::test::patternImage(12, 9, 160);
    const std::vector<QByteArray> sources{
        image::test::encoded(pattern, ImageFormat::png),
        image::test::encoded(pattern, ImageFormat::jpeg),
        image::test::encoded(pattern, ImageFormat::tiff),
        image::test::encoded(pattern, ImageFormat::bmp),
        image::test::pngHeader(60000, 60000),
        kPngSignature + QByteArray(24, '\0'),
        kJpegSignature,
        QByteArray("MM\0*\0\0\0\x08", 8),
        QByteArray(),
    };
    std::mt19937 random(20261214);
    for (const QByteArray& source : sources) {
        for (int round = 0; round < 150; ++round) {
            const QByteArray bytes = round == 0 ? source : damaged(source, random);
            for (const DragImageFormat format : {DragImageFormat::png, DragImageFormat::jpeg}) {
                const QByteArray& signature = format == DragImageFormat::png ? kPngSignature : kJpegSignature;
                const auto out = DraggedImageFile::encode(bytes, format);
                if (bytes.startsWith(signature)) {
                    ASSERT_TRUE(out) << "the target's signature passes through";
                    EXPECT_EQ(*out, bytes);
                    continue;
                }
                if (!out || *out == bytes)
                    continue;
                EXPECT_TRUE(out->startsWith(signature)) << "a new file is in the target format";
            }
        }
    }
}

}  // namespace
}  // namespace qv::clipboard
