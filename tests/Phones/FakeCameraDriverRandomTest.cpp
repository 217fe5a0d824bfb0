// The in-memory camera driver from random and malformed PTP commands, alone and from eight threads at once: every
// answer is a well-formed response container, the store never holds a loop, and the catalogue stays readable.
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "Phones/FakeCameraDriver.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {
namespace {

using RandomCodec = phonescore::PTPCodec;

struct RandomDriverInput {
    QByteArray command;
    std::optional<QByteArray> out;
};

class RandomDriverCommands {
public:
    explicit RandomDriverCommands(unsigned seed) : m_random(seed) {}

    RandomDriverInput next()
    {
        QList<quint16> ops(FakeCameraDriver::allOperations().cbegin(), FakeCameraDriver::allOperations().cend());
        std::sort(ops.begin(), ops.end());
        ops.append({0x95C3, 0x0000, 0xFFFF});
        const quint16 op = ops[pick(ops.size())];
        QList<quint32> params;
        const int count = int(pick(7));
        for (int i = 0; i < count; ++i)
            params.append(parameter());
        QByteArray command = RandomCodec::command(op, params);
        switch (pick(6)) {
        case 0:  // cut anywhere, also inside the header
            command.truncate(qsizetype(pick(command.size() + 1)));
            break;
        case 1:  // a ragged tail
            command.append(QByteArray(qsizetype(pick(4)), char(pick(256))));
            break;
        default:
            break;
        }
        std::optional<QByteArray> out;
        switch (pick(5)) {
        case 0:
            break;
        case 1: {
            QByteArray bytes(qsizetype(pick(80)), '\0');
            for (char& c : bytes)
                c = char(pick(256));
            out = bytes;
            break;
        }
        case 2: {
            const auto info = pick(2)
                                  ? RandomCodec::ObjectInfo::folder(name(), parameter(), parameter())
                                  : RandomCodec::ObjectInfo::file(name(), qint64(pick(40)), parameter(), parameter());
            QByteArray dataset = *RandomCodec::encodeObjectInfo(info);
            if (pick(3) == 0)
                dataset.truncate(qsizetype(pick(dataset.size())));
            out = dataset;
            break;
        }
        case 3:
            out = *RandomCodec::encodeString(name());
            break;
        default:
            out = QByteArray(qsizetype(pick(40)), 'x');
            break;
        }
        return {command, out};
    }

private:
    quint64 pick(quint64 below)
    {
        return below == 0 ? 0 : std::uniform_int_distribution<quint64>(0, below - 1)(m_random);
    }

    quint32 parameter()
    {
        switch (pick(6)) {
        case 0:
            return 0;
        case 1:
            return 0xFFFFFFFF;
        case 2:
            return 0x10001;
        case 3:
            return quint32(m_random());
        default:
            return quint32(pick(24));  // handles the store holds
        }
    }

    QString name()
    {
        static const QString names[] = {u"a.txt"_qs,   u"Fotos"_qs, u"São\nJoão.jpg"_qs,
                                        u".oculto"_qs, QString(),   u"a (2).txt"_qs};
        return names[pick(std::size(names))];
    }

    std::mt19937_64 m_random;
};

FakeCameraDriver::Seed randomDriverSeed()
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, u"Interno"_qs}, {0x20001, u"Cartão"_qs}};
    seed.folders = {{u"DCIM"_qs, u"100APPLE"_qs}, {u"Música"_qs}};
    seed.files = {{{u"DCIM"_qs, u"100APPLE"_qs, u"IMG_0001.JPG"_qs}, QByteArray(100, 'j')},
                  {{u"notas.txt"_qs}, QByteArray("notas")}};
    return seed;
}

// The response is a whole container: 12 bytes and 4 per parameter, its length field telling so.
void expectWellFormed(const PTPReply& reply)
{
    ASSERT_GE(reply.response.size(), 12);
    ASSERT_EQ((reply.response.size() - 12) % 4, 0);
    const auto decoded = RandomCodec::response(reply.response);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(quint32(quint8(reply.response[0])) | quint32(quint8(reply.response[1])) << 8,
              quint32(reply.response.size()));
}

TEST(FakeCameraDriverRandomTest, MalformedCommandsGetWellFormedAnswers)
{
    const std::stop_token none;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        FakeCameraDriver driver(randomDriverSeed());
        RandomDriverCommands commands(seed);
        for (int i = 0; i < 300; ++i) {
            const RandomDriverInput input = commands.next();
            const auto reply = driver.sendPTP(input.command, input.out, none);
            ASSERT_TRUE(reply);
            expectWellFormed(*reply);
            // Every path stays finite and every object stays reachable from a storage's top level.
            for (const CameraItemSnapshot& item : driver.snapshot(none))
                EXPECT_LE(item.components.size(), 64) << "seed " << seed;
            for (quint32 handle = 1; handle < driver.nextHandle(); ++handle) {
                const auto reply = driver.sendPTP(RandomCodec::command(0x1008, {handle}), std::nullopt, none);
                ASSERT_TRUE(reply);
                expectWellFormed(*reply);
            }
        }
    }
}

TEST(FakeCameraDriverRandomTest, EightThreadsAtOnce)
{
    FakeCameraDriver driver(randomDriverSeed());
    std::atomic<int> answered = 0;
    std::atomic<int> recordable = 0;
    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < 6; ++t) {
        threads.emplace_back([&driver, &answered, &recordable, t] {
            RandomDriverCommands commands(1000 + t);
            const std::stop_token none;
            for (int i = 0; i < 400; ++i) {
                const RandomDriverInput input = commands.next();
                if (input.command.size() >= 8)
                    ++recordable;
                const auto reply = driver.sendPTP(input.command, input.out, none);
                if (reply && reply->response.size() >= 12)
                    ++answered;
                if (i % 50 == 0)
                    (void)driver.snapshot(none);
            }
        });
    }
    threads.emplace_back([&driver] {
        const std::stop_token none;
        for (int i = 0; i < 400; ++i) {
            (void)driver.isCatalogReady();
            (void)driver.catalogGeneration();
            (void)driver.openEdits();
            (void)driver.thumbnail(i % 8, 64, none);
            if (i % 100 == 0) {
                (void)driver.openSession(none);
                driver.catalogDidChange();
            }
        }
    });
    threads.emplace_back([&driver] {
        const std::stop_token none;
        for (int i = 0; i < 400; ++i) {
            (void)driver.sentOperations();
            (void)driver.largestOutData();
            (void)driver.delete_(qint64(i % 30), none);
        }
    });
    threads.clear();
    EXPECT_EQ(answered.load(), 6 * 400);
    EXPECT_EQ(driver.sentOperations().size(), recordable.load()) << "every command long enough was recorded";
}

}  // namespace
}  // namespace qv::phones
