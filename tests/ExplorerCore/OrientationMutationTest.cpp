#include <gtest/gtest.h>

#include <random>

#include "ExplorerCore/HEIFRotation.h"
#include "ExplorerCore/JPEGOrientation.h"
#include "OrientationFixtures.h"

namespace qv::explorer {
namespace {

using namespace test;

QByteArray mutated(const QByteArray& valid, std::mt19937& random)
{
    QByteArray bytes = valid;
    const auto at = [&](qsizetype size) { return qsizetype(random() % std::uint32_t(std::max<qsizetype>(size, 1))); };
    switch (random() % 5) {
    case 0:  // a few bytes changed, often in the headers
        for (int i = 0, n = 1 + int(random() % 4); i < n && !bytes.isEmpty(); ++i)
            bytes[at(random() % 2 ? std::min<qsizetype>(bytes.size(), 400) : bytes.size())] = char(random());
        break;
    case 1:
        bytes.truncate(at(bytes.size()));
        break;
    case 2:
        bytes.insert(at(bytes.size()), QByteArray(1 + int(random() % 16), char(random())));
        break;
    case 3: {  // a size field set to an extreme
        const qsizetype p = at(std::max<qsizetype>(bytes.size() - 4, 1));
        const std::uint32_t extremes[] = {0, 1, 7, 8, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
        if (p + 4 <= bytes.size())
            bytes.replace(p, 4, be32(extremes[random() % std::size(extremes)]));
        break;
    }
    default:
        bytes.remove(at(bytes.size()), 1 + qsizetype(random() % 8));
        break;
    }
    return bytes;
}

// Malformed files must give nothing or a rewrite, never a crash or a read outside the content (the sanitized
// build checks the reads).
TEST(OrientationMutationTest, MutatedFilesNeverCrashTheRewriters)
{
    const std::vector<QByteArray> jpegs{
        jpegFile({jfifSegment(), jpegSegment(0xE1, exifPayload(true, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 6}}))}),
        jpegFile({jpegSegment(0xE1, exifPayload(false, {{0x010F, 2, 4, 0}, {0x8769, 4, 1, 0x26}}, 0x30))}),
        jpegFile({jfifSegment()}),
    };
    std::vector<QByteArray> heifs;
    for (const bool irot : {false, true}) {
        HeifSpec spec;
        if (irot)
            spec.irotAngle = 1;
        spec.withIref = !irot;
        spec.ipmaFlags = irot ? 1 : 0;
        spec.ilocVersion = irot ? 2 : 1;
        spec.exif = {ExifItem{2, 6, irot}};
        heifs.push_back(heifFile(spec));
    }

    std::mt19937 random(20261214);
    int rewritten = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::uint16_t orientation = std::uint16_t(random() % 10);
        const QByteArray jpeg = mutated(jpegs[std::size_t(round) % jpegs.size()], random);
        if (const auto result = JPEGOrientation::write(jpeg, orientation)) {
            ++rewritten;
            EXPECT_GE(result->size(), jpeg.size());
        }
        const QByteArray heif = mutated(heifs[std::size_t(round) % heifs.size()], random);
        if (const auto result = HEIFRotation::write(heif, orientation)) {
            ++rewritten;
            EXPECT_GE(result->size(), heif.size());
        }
    }
    EXPECT_GT(rewritten, 0) << "some mutations leave a file the rewriters accept";
}

}  // namespace
}  // namespace qv::explorer
