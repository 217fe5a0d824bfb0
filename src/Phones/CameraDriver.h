#pragma once

#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Time.h"

namespace qv::phones {

/// What a device answered to one PTP operation: its data phase (empty when there was none) and its raw response
/// container.
struct PTPReply {
    QByteArray data;
    QByteArray response;
    bool operator==(const PTPReply&) const = default;
};

/// Passes one raw PTP/MTP operation to a device. A blocking call, run off the window's thread, that a stop token
/// may end early. A transport failure is a `PhoneError`; a response carrying a failure code is not: the caller
/// decodes the response and maps its code.
class PTPCommandSending {
public:
    PTPCommandSending() = default;
    virtual ~PTPCommandSending() = default;
    PTPCommandSending(const PTPCommandSending&) = delete;
    PTPCommandSending& operator=(const PTPCommandSending&) = delete;

    /// `command` is a whole command container; `outData`, when given, goes to the device as the data phase.
    virtual Expected<PTPReply, phonescore::PhoneError>
    sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, std::stop_token stop) = 0;
};

/// One item of a driver's catalogue when the snapshot was taken.
struct CameraItemSnapshot {
    /// The driver's identifier, valid until its next snapshot.
    qint64 id = 0;
    /// The path below the first storage's root, the item's own name last; an item without components is ignored.
    QStringList components;
    bool isFolder = false;
    std::optional<qint64> size;  ///< none for folders and when the device gave none
    std::optional<WallClock::time_point> modified;
    std::optional<WallClock::time_point> created;
    quint32 ptpHandle = 0;  ///< 0 when unknown; folders always carry 0

    bool operator==(const CameraItemSnapshot&) const = default;
};

/// A camera-class device as the phone backend of a USB phone drives it: a session, a catalogue of snapshots, what
/// the device can do, and download, thumbnail and delete of catalogue items by identifier. Every call that talks
/// to the device blocks and takes a stop token; the read-only state answers at once from any thread.
class CameraDriver : public PTPCommandSending {
public:
    /// Returns once the device is usable and its catalogue delivered (`isCatalogReady`). Calling it again while
    /// the catalogue is stale fetches the catalogue anew. `disconnected`, `locked` or `busy` when it cannot.
    virtual Expected<void, phonescore::PhoneError> openSession(std::stop_token stop) = 0;
    /// Never fails.
    virtual void closeSession(std::stop_token stop) = 0;
    virtual bool isCatalogReady() const = 0;
    /// Changes whenever the catalogue changes.
    virtual qint64 catalogGeneration() const = 0;
    /// The catalogue no longer matches the device, and only a new session fetch repairs it.
    virtual bool isCatalogStale() const = 0;
    /// The whole catalogue: the items of the folder tree in walk order, then the loose files.
    virtual QList<CameraItemSnapshot> snapshot(std::stop_token stop) = 0;
    virtual bool canDeleteOneFile() const = 0;
    /// `sendPTP` may be used.
    virtual bool canAcceptPTPCommands() const = 0;
    /// Copies the file into the local `folder` as `fileName`, replacing a file of that name. `notFound` for an
    /// identifier that is no file of the last snapshot.
    virtual Expected<void, phonescore::PhoneError> download(qint64 item, const QString& folder, const QString& fileName,
                                                            std::stop_token stop) = 0;
    /// The file's encoded thumbnail, its longer side at most `maxPixelSize`; none when there is none or the
    /// identifier is no file.
    virtual Expected<std::optional<QByteArray>, phonescore::PhoneError> thumbnail(qint64 item, int maxPixelSize,
                                                                                  std::stop_token stop) = 0;
    /// `notFound` for an unknown identifier; a device's refusal as its `PhoneError`.
    virtual Expected<void, phonescore::PhoneError> delete_(qint64 item, std::stop_token stop) = 0;
};

}  // namespace qv::phones
