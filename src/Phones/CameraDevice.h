#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>

#include "PhonesCore/ConnectionNotices.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phones {

/// One item of a camera device's tree. An item is known by the object itself (its address), never by its
/// contents: two items of one name are two items. The tree links, dates, size and handle are the device's, read
/// and changed only under its lock (`CameraDevice::readItemTree`); the name has a lock of its own, because change
/// messages carry items whose names the driver reads outside the tree.
class CameraDeviceItem final {
public:
    enum class Kind { folder, file, other };

    CameraDeviceItem(Kind kind, std::optional<QString> name) : m_kind(kind), m_name(std::move(name)) {}

    Kind kind() const { return m_kind; }
    bool isFolder() const { return m_kind == Kind::folder; }
    bool isFile() const { return m_kind == Kind::file; }
    std::optional<QString> name() const
    {
        const std::lock_guard lock(m_nameMutex);
        return m_name;
    }
    void setName(std::optional<QString> name)
    {
        const std::lock_guard lock(m_nameMutex);
        m_name = std::move(name);
    }

    std::weak_ptr<CameraDeviceItem> parent;
    /// A folder's children; none when the device gave none.
    std::optional<QList<std::shared_ptr<CameraDeviceItem>>> contents;
    std::optional<WallClock::time_point> modified;
    std::optional<WallClock::time_point> created;
    std::optional<qint64> size;  ///< files only
    quint32 ptpHandle = 0;

private:
    const Kind m_kind;
    mutable std::mutex m_nameMutex;
    std::optional<QString> m_name;
};
using CameraDeviceItemPtr = std::shared_ptr<CameraDeviceItem>;

/// A code of the device layer's own error domain, which `phonescore::phoneErrorFromImageCapture` reads.
inline constexpr char kCameraDeviceErrorDomain[] = "app.quorvelle.camera-device";

/// A failure of a device request: a phone error already, or an error of some domain with its code.
struct CameraDeviceFailure {
    QString domain;
    qint64 code = 0;
    bool operator==(const CameraDeviceFailure&) const = default;
};
using CameraDeviceError = std::variant<phonescore::PhoneError, CameraDeviceFailure>;

/// A phone error passes unchanged; a code of the device layer's domain is mapped; any other domain is `unknown`.
phonescore::PhoneError translateCameraDeviceError(const CameraDeviceError& error);

/// What a camera device tells its one receiver. Messages may come on any thread.
class CameraDeviceDelegate {
public:
    CameraDeviceDelegate() = default;
    virtual ~CameraDeviceDelegate() = default;
    CameraDeviceDelegate(const CameraDeviceDelegate&) = delete;
    CameraDeviceDelegate& operator=(const CameraDeviceDelegate&) = delete;

    /// The session's catalogue is complete; `mediaFileCount` files are in the device's flat list.
    virtual void deviceDidBecomeReadyWithCompleteContentCatalog(qsizetype mediaFileCount) = 0;
    virtual void cameraDeviceDidEnableAccessRestriction() = 0;
    virtual void cameraDeviceDidRemoveAccessRestriction() = 0;
    virtual void didRemoveDevice() = 0;
    virtual void deviceDidCloseSession(const std::optional<CameraDeviceError>& error) = 0;
    virtual void cameraDeviceDidAddItems(const QList<CameraDeviceItemPtr>& items) = 0;
    virtual void cameraDeviceDidRemoveItems(const QList<CameraDeviceItemPtr>& items) = 0;
    virtual void cameraDeviceDidRenameItems(const QList<CameraDeviceItemPtr>& items) = 0;
    virtual void cameraDeviceDidChangeCapability() = 0;
    /// The device could not be opened for a reason the user can act on; the open request fails too.
    virtual void deviceCouldNotOpen(phonescore::PhoneAccessProblem) {}
    // Messages a receiver may ignore.
    virtual void deviceDidOpenSession(const std::optional<CameraDeviceError>&) {}
    virtual void deviceDidBecomeReady() {}
    virtual void cameraDeviceDidReceivePTPEvent(const QByteArray&) {}
};

/// A phone as the camera layer sees it: session requests with completions, the item tree, two capabilities,
/// transfers of items and PTP pass-through. Every request returns at once and calls its completion exactly once,
/// on any thread, possibly before returning. The Linux device over USB implements it; tests script one.
class CameraDevice {
public:
    using Done = std::function<void(std::optional<CameraDeviceError>)>;
    using ThumbnailDone = std::function<void(std::optional<QByteArray>, std::optional<CameraDeviceError>)>;
    using PTPDone = std::function<void(QByteArray data, QByteArray response, std::optional<CameraDeviceError>)>;
    using TreeReader =
        std::function<void(const QList<CameraDeviceItemPtr>& contents, const QList<CameraDeviceItemPtr>& mediaFiles)>;

    CameraDevice() = default;
    virtual ~CameraDevice() = default;
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    virtual void setDelegate(std::weak_ptr<CameraDeviceDelegate> delegate) = 0;
    virtual void requestOpenSession(Done done) = 0;
    virtual void requestCloseSession(Done done) = 0;
    /// Calls `read` with the top-level items and the flat list of media files (empty when absent), under the
    /// device's lock: the tree does not change while it reads.
    virtual void readItemTree(const TreeReader& read) = 0;
    /// The current capability list, read afresh.
    virtual bool canDeleteOneFile() const = 0;
    virtual bool canAcceptPTPCommands() const = 0;
    // A transfer may run on the caller's thread and complete before returning; `stop` cancels it then.
    virtual void requestDownload(const CameraDeviceItemPtr& file, const QString& folder, const QString& fileName,
                                 bool overwrite, Done done, std::stop_token stop) = 0;
    virtual void requestThumbnail(const CameraDeviceItemPtr& file, int maxPixelSize, ThumbnailDone done,
                                  std::stop_token stop) = 0;
    virtual void requestDelete(const QList<CameraDeviceItemPtr>& items, Done done, std::stop_token stop) = 0;
    virtual void requestSendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, PTPDone done,
                                std::stop_token stop) = 0;
};

/// Blocks the caller for a duration, shorter when `stop` is requested meanwhile. Injected so that waits run on a
/// test's clock.
using CameraPause = std::function<void(std::chrono::nanoseconds duration, std::stop_token stop)>;
/// The real pause on the steady clock.
CameraPause systemCameraPause();

}  // namespace qv::phones
