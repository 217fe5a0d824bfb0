// The USB camera device against a phone whose every container and event comes mutated: opens, catalogues,
// downloads, thumbnails and pass-through end with a result or an error, never a crash, a hang or a file outside the
// given folder.
#include <future>
#include <random>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/FrameMutation.h"
#include "Common/LogCapture.h"
#include "FakeUsbLink.h"
#include "Phones/PTPUsbContainer.h"
#include "Phones/UsbCameraDevice.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {
namespace {

using Codec = phonescore::PTPCodec;
using Op = phonescore::PTPCodec::Operation;
using test::FakeUsbLink;

FakeCameraDriver::Seed mutationSeed()
{
    FakeCameraDriver::Seed seed;
    seed.storages = {{0x10001, QStringLiteral("Interno")}};
    seed.files = {
        {{QStringLiteral("DCIM"), QStringLiteral("Camera"), QStringLiteral("a.jpg")}, QByteArray(3000, 'a')},
        {{QStringLiteral("DCIM"), QStringLiteral("b.jpg")}, QByteArray(700, 'b')},
        {{QStringLiteral("c.txt")}, QByteArray("c")},
    };
    return seed;
}

TEST(UsbMutationTest, MutatedAnswersEndInAResultOrAnError)
{
    qv::test::LogCapture capture;
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/destino");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (unsigned seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE(seed);
        auto random = std::make_shared<std::mt19937>(seed);
        auto driver = std::make_shared<FakeCameraDriver>(mutationSeed());
        auto link = std::make_shared<FakeUsbLink>(driver, seed % 2 ? 512 : 64);
        // Most containers pass untouched, so that a run gets past the session into the catalogue and transfers.
        link->setMutator([random](QByteArray bytes) {
            return (*random)() % 4 == 0 ? qv::test::mutatedFrame(std::move(bytes), *random) : bytes;
        });
        UsbCameraDevice::Options options;
        options.channel.chunkSize = 1024;
        options.eventPoll = std::chrono::milliseconds(5);
        auto device = UsbCameraDevice::make(link, options);
        std::promise<std::optional<CameraDeviceError>> opened;
        device->requestOpenSession([&](std::optional<CameraDeviceError> e) { opened.set_value(e); });
        (void)opened.get_future().get();

        QList<CameraDeviceItemPtr> items;
        device->readItemTree([&](const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>&) {
            items = contents;
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i]->contents)
                    items.append(*items[i]->contents);
        });
        // Events of any shape while transfers run (the mutator's engine is the device threads' own).
        std::mt19937 local(seed + 1000);
        const QByteArray event = PTPUsbContainer::message(PTPUsbContainer::Type::event, quint16(0x4002 + local() % 7),
                                                          0, {quint32(local() % 8)});
        link->sendRawEvent(qv::test::mutatedFrame(event, local));
        link->sendRawEvent(event);
        for (const CameraDeviceItemPtr& item : std::as_const(items)) {
            const QString name = QStringLiteral("f%1").arg(item->ptpHandle);
            device->requestDownload(item, folder, name, true, [](std::optional<CameraDeviceError>) {}, {});
            device->requestThumbnail(item, 64, [](std::optional<QByteArray>, std::optional<CameraDeviceError>) {}, {});
            device->requestSendPTP(Codec::command(Op::getObjectInfo, {item->ptpHandle}), std::nullopt,
                                   [](QByteArray, QByteArray, std::optional<CameraDeviceError>) {}, {});
        }
        std::promise<void> closed;
        device->requestCloseSession([&](std::optional<CameraDeviceError>) { closed.set_value(); });
        closed.get_future().get();
        device.reset();
    }
    // Nothing was written beside the folder, and in it only under the names given.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("destino")});
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_TRUE(name.startsWith(u'f')) << name.toStdString();
}

}  // namespace
}  // namespace qv::phones
