// The USB layer adds nothing and loses nothing: a table of operations sent through the USB camera device's
// pass-through gives the data and response of the same commands sent straight to an in-memory driver of the same
// seed.
#include <future>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "FakeUsbLink.h"
#include "Phones/UsbCameraDevice.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {
namespace {

using Codec = phonescore::PTPCodec;
using Op = phonescore::PTPCodec::Operation;
using test::FakeUsbLink;

constexpr quint32 kParityStorage = 0x10001;
constexpr quint64 k4GiB = quint64(1) << 32;

FakeCameraDriver::Seed paritySeed()
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{kParityStorage, QStringLiteral("Interno")}, {0x20001, QStringLiteral("Cartão")}};
    seed.folders = {{QStringLiteral("DCIM"), QStringLiteral("Camera")}, {QStringLiteral("Música")}};
    seed.files = {{{QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("a.jpg")}, QByteArray(5000, 'a')},
                  {{QStringLiteral("leia-me.txt")}, QByteArray("olá, mundo")}};
    seed.patternedFiles = {{{QStringLiteral("DCIM"), QStringLiteral("longo.mp4")}, qint64(k4GiB) * 5 / 4 + 123}};
    return seed;
}

struct Step {
    const char* name;
    quint16 op;
    QList<quint32> params;
    std::optional<QByteArray> out;
};

QByteArray parityInfo(const QString& name, qint64 size, quint32 parent)
{
    auto info = Codec::encodeObjectInfo(Codec::ObjectInfo::file(name, size, kParityStorage, parent));
    return info ? *info : QByteArray();
}

TEST(UsbParityTest, OperationsThroughTheUsbLayerAnswerAsTheDriverDoes)
{
    qv::test::LogCapture capture;
    auto straight = std::make_shared<FakeCameraDriver>(paritySeed());
    auto behind = std::make_shared<FakeCameraDriver>(paritySeed());
    straight->keepSizesOnly();
    behind->keepSizesOnly();
    auto link = std::make_shared<FakeUsbLink>(behind, 512);
    UsbCameraDevice::Options options;
    options.channel.chunkSize = qsizetype(8) << 10;
    auto device = UsbCameraDevice::make(link, options);
    {
        std::promise<std::optional<CameraDeviceError>> opened;
        device->requestOpenSession([&](std::optional<CameraDeviceError> e) { opened.set_value(e); });
        ASSERT_EQ(opened.get_future().get(), std::nullopt);
    }
    // Handles by creation order: folders by depth, then files, then the patterned file.
    const auto handleOf = [&](const QString& name) {
        for (quint32 h = 1; h < straight->nextHandle(); ++h)
            if (const auto o = straight->object(h); o && o->name == name)
                return h;
        return 0u;
    };
    const quint32 dcim = handleOf(QStringLiteral("DCIM"));
    const quint32 camera = handleOf(QStringLiteral("Camera"));
    const quint32 music = handleOf(QStringLiteral("Música"));
    const quint32 photo = handleOf(QStringLiteral("a.jpg"));
    const quint32 longFile = handleOf(QStringLiteral("longo.mp4"));
    const quint32 whole = straight->nextHandle();
    const quint32 pieces = whole + 1;
    const auto partial64 = [](quint32 h, quint64 offset, quint32 length) {
        const auto p = Codec::partialParams(h, offset, length);
        return QList<quint32>(p.begin(), p.end());
    };
    QByteArray rename;
    ASSERT_TRUE(Codec::appendString(rename, QStringLiteral("b.jpg")));

    const QList<Step> steps{
        {"device info", Op::getDeviceInfo, {}, {}},
        {"storages", Op::getStorageIDs, {}, {}},
        {"storage info", Op::getStorageInfo, {kParityStorage}, {}},
        {"no such storage", Op::getStorageInfo, {7}, {}},
        {"top level", Op::getObjectHandles, {kParityStorage, 0, Codec::rootParent}, {}},
        {"a folder", Op::getObjectHandles, {kParityStorage, 0, dcim}, {}},
        {"an empty folder", Op::getObjectHandles, {kParityStorage, 0, music}, {}},
        {"file info", Op::getObjectInfo, {photo}, {}},
        {"folder info", Op::getObjectInfo, {camera}, {}},
        {"info of a file past 4 GiB", Op::getObjectInfo, {longFile}, {}},
        {"no such handle", Op::getObjectInfo, {4000}, {}},
        {"a whole file", Op::getObject, {photo}, {}},
        {"a partial read", Op::getPartialObject, {photo, 100, 3000}, {}},
        {"a partial read past the end", Op::getPartialObject, {photo, 4990, 100}, {}},
        {"a 64-bit read below 4 GiB", Op::getPartialObject64, partial64(longFile, 1000, 20000), {}},
        {"a 64-bit read across 4 GiB", Op::getPartialObject64, partial64(longFile, k4GiB - 3000, 7000), {}},
        {"a 64-bit read above 4 GiB", Op::getPartialObject64, partial64(longFile, k4GiB + 12345, 9000), {}},
        {"a 64-bit read at the end", Op::getPartialObject64, partial64(longFile, k4GiB * 5 / 4 + 100, 9000), {}},
        {"the size past 4 GiB", Op::getObjectPropValue, {longFile, Codec::objectSizeProperty}, {}},
        // Uploads, whole and in pieces, of which the driver keeps the sizes.
        {"announce a whole upload",
         Op::sendObjectInfo,
         {kParityStorage, camera},
         parityInfo(QStringLiteral("inteiro.bin"), 2036, camera)},
        {"send it", Op::sendObject, {}, FakeCameraDriver::pattern(0, 2036)},
        {"its size", Op::getObjectPropValue, {whole, Codec::objectSizeProperty}, {}},
        {"announce an upload in pieces",
         Op::sendObjectInfo,
         {kParityStorage, Codec::rootParent},
         parityInfo(QStringLiteral("pedaços.bin"), 0, Codec::rootParent)},
        {"send nothing", Op::sendObject, {}, QByteArray()},
        {"begin the edit", Op::beginEditObject, {pieces}, {}},
        {"first piece", Op::sendPartialObject, partial64(pieces, 0, 4096), FakeCameraDriver::pattern(0, 4096)},
        {"second piece", Op::sendPartialObject, partial64(pieces, 4096, 1000), FakeCameraDriver::pattern(4096, 1000)},
        {"a piece past the end", Op::sendPartialObject, partial64(pieces, 90000, 10), QByteArray(10, 'x')},
        {"end the edit", Op::endEditObject, {pieces}, {}},
        {"the pieces' size", Op::getObjectPropValue, {pieces, Codec::objectSizeProperty}, {}},
        {"rename", Op::setObjectPropValue, {photo, Codec::objectFileNameProperty}, rename},
        {"renamed info", Op::getObjectInfo, {photo}, {}},
        {"move", Op::moveObject, {photo, kParityStorage, music}, {}},
        {"moved listing", Op::getObjectHandles, {kParityStorage, 0, music}, {}},
        {"delete", Op::deleteObject, {camera, 0}, {}},
        {"deleted info", Op::getObjectInfo, {whole}, {}},
        {"an operation nobody knows", 0x9999, {1}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QByteArray command = Codec::command(step.op, step.params);
        const auto expected = straight->sendPTP(command, step.out, {});
        ASSERT_TRUE(expected);
        QByteArray data;
        QByteArray response;
        std::optional<CameraDeviceError> error;
        device->requestSendPTP(command, step.out,
                               [&](QByteArray d, QByteArray r, std::optional<CameraDeviceError> e) {
                                   data = d;
                                   response = r;
                                   error = e;
                               },
                               {});
        ASSERT_EQ(error, std::nullopt);
        EXPECT_EQ(data, expected->data);
        const auto want = Codec::response(expected->response);
        const auto got = Codec::response(response);
        ASSERT_TRUE(want && got);
        EXPECT_EQ(got->code, want->code);
        EXPECT_EQ(got->params, want->params);
    }
    EXPECT_EQ(behind->size({QStringLiteral("pedaços.bin")}), 5096);
    EXPECT_EQ(behind->size({QStringLiteral("pedaços.bin")}), straight->size({QStringLiteral("pedaços.bin")}));
    EXPECT_EQ(behind->largestOutData(), straight->largestOutData());
    EXPECT_EQ(behind->nextHandle(), straight->nextHandle());
}

}  // namespace
}  // namespace qv::phones
