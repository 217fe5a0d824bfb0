#include <random>

#include <gtest/gtest.h>

#include "PhonesCore/PTPCodec.h"

namespace qv::phonescore {
namespace {

using MutCodec = PTPCodec;

QByteArray mutationLe32(quint32 v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

// Well-formed wire data of every kind the codec reads, to be mutated.
QList<QByteArray> codecSeeds()
{
    QList<QByteArray> seeds;
    MutCodec::ObjectInfo info = MutCodec::ObjectInfo::file(u"Fotografia \U0001F4F7.jpg"_qs, 123456, 0x10001, 7);
    info.modificationDate = u"20240101T120000.0Z"_qs;
    seeds.append(*MutCodec::encodeObjectInfo(info));
    QByteArray storage = QByteArray::fromHex("030002000000") + QByteArray(8, '\x10') + QByteArray(8, '\x01')
                         + mutationLe32(9) + *MutCodec::encodeString(u"Interno"_qs)
                         + *MutCodec::encodeString(u"Cartão"_qs);
    seeds.append(storage);
    QByteArray device = QByteArray::fromHex("6400") + mutationLe32(6) + QByteArray::fromHex("6400")
                        + *MutCodec::encodeString(u"microsoft.com: 1.0; android.com: 1.0;"_qs)
                        + QByteArray::fromHex("0000") + mutationLe32(4) + QByteArray::fromHex("011001101b10c195");
    seeds.append(device);
    seeds.append(mutationLe32(3) + mutationLe32(1) + mutationLe32(2) + mutationLe32(3));
    seeds.append(QByteArray::fromHex("18000000030001200000000001000000020000000300000004"));
    return seeds;
}

// Every decoder over mutated data: results are whatever they are, but nothing is read out of bounds (the
// sanitized build of this test catches any such read) and whatever decodes encodes again where a writer exists.
TEST(PTPCodecMutationTest, DecodersStayInBounds)
{
    std::mt19937 rng(131);
    const QList<QByteArray> seeds = codecSeeds();
    int decoded = 0;
    for (int i = 0; i < 30000; ++i) {
        QByteArray bytes = seeds[qsizetype(rng() % quint64(seeds.size()))];
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(rng() % quint64(bytes.size()));
            switch (rng() % 5) {
            case 0:
                if (!bytes.isEmpty())
                    bytes[at] = char(rng());
                break;
            case 1:
                bytes.remove(at, 1 + qsizetype(rng() % 8));
                break;
            case 2:
                bytes.insert(at, char(rng()));
                break;
            case 3:
                bytes.truncate(at);
                break;
            default:
                if (!bytes.isEmpty())
                    bytes[at] = char(0xFF);
            }
        }
        if (const auto info = MutCodec::decodeObjectInfo(bytes)) {
            ++decoded;
            if (const auto again = MutCodec::encodeObjectInfo(*info)) {
                EXPECT_EQ(MutCodec::decodeObjectInfo(*again), *info);
            }
            (void)info->modified();
            (void)info->size();
        }
        if (const auto storage = MutCodec::decodeStorageInfo(bytes))
            (void)storage->knownFree();
        if (const auto device = MutCodec::decodeDeviceInfo(bytes))
            (void)device->isMTP();
        (void)MutCodec::decodeUInt32Array(bytes);
        (void)MutCodec::decodeUInt64(bytes);
        (void)MutCodec::decodeString(bytes);
        (void)MutCodec::response(bytes);
        MutCodec::Reader reader(bytes);
        reader.seek(qint64(rng() % 64) - 8);
        (void)reader.u16Array();
        (void)reader.u32Array();
        (void)reader.string();
        (void)MutCodec::decodeDate(QString::fromLatin1(bytes.left(24)));
    }
    EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace qv::phonescore
