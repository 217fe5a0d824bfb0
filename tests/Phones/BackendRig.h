#pragma once

#include <memory>
#include <optional>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "Phones/FakeCameraDriver.h"
#include "Phones/ImageCaptureBackend.h"
#include "Phones/MTPFolderMemory.h"
#include "Phones/PTPTransport.h"
#include "Phones/RecordingCameraDriver.h"
#include "PhonesCore/PTPCodec.h"

namespace qv::phones {

/// The tests' way to the backend's internal operations; each call runs as the operation that would hold the device.
class ImageCaptureBackendProbe final {
public:
    using PhonePath = phonescore::PhonePath;
    static void markMTP(ImageCaptureBackend& b, const PhonePath& folder) { b.markMTP(folder, {}); }
    static Expected<quint32, phonescore::PhoneError> resolveHandle(ImageCaptureBackend& b, const PhonePath& path)
    {
        return b.resolveHandle(path, {});
    }
    static Expected<QByteArray, phonescore::PhoneError> readPartial(ImageCaptureBackend& b, quint32 handle,
                                                                    quint64 offset, quint32 length)
    {
        return b.readPartial(handle, offset, length, {});
    }
    static void rereadSpace(ImageCaptureBackend& b, quint32 storage) { b.rereadSpace(storage, {}); }
    static Expected<QByteArray, phonescore::PhoneError> read(int fd, quint32 length)
    {
        return ImageCaptureBackend::read(fd, length);
    }
};

namespace test {

inline constexpr quint32 kPhoneStorage = 0x10001;
inline constexpr quint32 kCardStorage = 0x20001;
inline const QString kDefaultStorage = QStringLiteral("Armazenamento");

/// An in-memory phone behind a recorder and an image-capture backend over both. The phone has an internal storage
/// "Interno" and a card "Cartão" unless the seed says otherwise.
struct BackendRig {
    using PhonePath = phonescore::PhonePath;
    using Ops = phonescore::PTPCodec::Operation;
    using Codec = phonescore::PTPCodec;

    // The transport logs every refusal; tests that care read the lines.
    qv::test::LogCapture capture;
    QTemporaryDir folder;
    std::shared_ptr<FakeCameraDriver> fake;
    std::shared_ptr<RecordingCameraDriver> driver;
    std::unique_ptr<ImageCaptureBackend> backend;
    std::stop_token none;

    static FakeCameraDriver::Seed seed(QMap<QStringList, QByteArray> files = {}, QList<QStringList> folders = {})
    {
        FakeCameraDriver::Seed s;
        s.storages = {{kPhoneStorage, u"Interno"_qs}, {kCardStorage, u"Cartão"_qs}};
        s.files = std::move(files);
        s.folders = std::move(folders);
        return s;
    }

    explicit BackendRig(FakeCameraDriver::Seed s = seed(), phonescore::PhoneKind kind = phonescore::PhoneKind::android,
                        bool withMemory = false,
                        phonescore::UploadLimits limits = phonescore::UploadLimits::standard())
        : fake(std::make_shared<FakeCameraDriver>(std::move(s))), driver(std::make_shared<RecordingCameraDriver>(fake))
    {
        backend = std::make_unique<ImageCaptureBackend>(driver, kind, kDefaultStorage, staging(),
                                                        withMemory ? std::optional<MTPFolderMemory>(memory())
                                                                   : std::nullopt,
                                                        limits);
    }

    QString staging() const { return folder.filePath(u"staging"_qs); }
    MTPFolderMemory memory() const { return MTPFolderMemory(u"SERIAL-1"_qs, folder.filePath(u"memory"_qs)); }

    void open()
    {
        const auto opened = backend->open(none);
        ASSERT_TRUE(opened.has_value());
    }

    /// The PTP operation codes the backend sent since the last `clear`.
    QList<quint16> sent() const
    {
        QList<quint16> ops;
        for (const auto& call : driver->calls())
            if (call.kind == RecordingCameraDriver::Call::Kind::ptp)
                ops.append(call.operation);
        return ops;
    }
    void clear() { driver->clearCalls(); }

    /// The handle of an object of the phone, by its path from the storage's top level.
    quint32 handleOf(const QStringList& path) const
    {
        for (quint32 h = 1; h < fake->nextHandle(); ++h) {
            const auto o = fake->object(h);
            if (!o || o->name != path.last())
                continue;
            QStringList names{o->name};
            for (auto p = o->parent; p != 0;) {
                const auto up = fake->object(p);
                if (!up)
                    break;
                names.prepend(up->name);
                p = up->parent;
            }
            if (names == path)
                return h;
        }
        return 0;
    }

    /// Sends one raw PTP command to the phone behind the backend's back; the response code.
    quint16 raw(quint16 op, const QList<quint32>& params, std::optional<QByteArray> out = std::nullopt,
                QList<quint32>* answered = nullptr)
    {
        const auto reply = fake->sendPTP(Codec::command(op, params), out, none);
        const auto response = reply ? Codec::response(reply->response) : std::nullopt;
        if (answered && response)
            *answered = response->params;
        return response ? response->code : 0;
    }

    /// Creates a file on the phone behind the catalogue's back; its handle.
    quint32 sneakFile(quint32 storage, quint32 parent, const QString& name, const QByteArray& contents)
    {
        QList<quint32> answered;
        const auto info = Codec::encodeObjectInfo(Codec::ObjectInfo::file(name, contents.size(), storage, parent));
        raw(Ops::sendObjectInfo, {storage, parent}, *info, &answered);
        raw(Ops::sendObject, {}, contents);
        return answered.value(2, 0);
    }
    quint32 sneakFolder(quint32 storage, quint32 parent, const QString& name)
    {
        QList<quint32> answered;
        const auto info = Codec::encodeObjectInfo(Codec::ObjectInfo::folder(name, storage, parent));
        raw(Ops::sendObjectInfo, {storage, parent}, *info, &answered);
        return answered.value(2, 0);
    }
};

/// The one object of a listing at `path`, none when absent.
inline std::optional<phonescore::PhoneObject> findObject(const QList<phonescore::PhoneObject>& listing,
                                                         const QStringList& path)
{
    for (const auto& o : listing)
        if (o.path.components() == path)
            return o;
    return std::nullopt;
}

inline QList<QStringList> pathsOf(const QList<phonescore::PhoneObject>& listing)
{
    QList<QStringList> out;
    for (const auto& o : listing)
        out.append(o.path.components());
    return out;
}

}  // namespace test
}  // namespace qv::phones
