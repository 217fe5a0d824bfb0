#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QByteArrayView>

#include "Phones/CameraDevice.h"
#include "Phones/CameraDriver.h"
#include "Phones/PTPUsbContainer.h"
#include "Phones/UsbLink.h"
#include "PhonesCore/PhoneError.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

struct PTPUsbChannelOptions {
    /// The most bytes moved by one bulk request, rounded down to whole packets: the memory a transfer holds.
    qsizetype chunkSize = qsizetype(1) << 20;
    std::chrono::milliseconds commandTimeout{5000};
    std::chrono::milliseconds dataTimeout{20000};
    std::chrono::milliseconds responseTimeout{30000};
    /// The largest data phase kept in memory for an operation whose request does not say how much it asks for
    /// (a whole object through pass-through); larger ones must go to a sink.
    qsizetype maxInMemoryData = qsizetype(256) << 20;
    /// The largest thumbnail a phone may send.
    qsizetype maxThumbnail = qsizetype(4) << 20;
    /// The largest dataset (DeviceInfo, StorageInfo, ObjectInfo, a property value) a phone may send.
    qsizetype maxDataset = qsizetype(1) << 20;
    /// The most handles a phone may list in one answer.
    qsizetype maxHandles = qsizetype(1) << 20;
};

/// PTP transactions over a `UsbLink`, one at a time (a lock held for the whole transaction): the codec's command
/// renumbered (OpenSession carries 0, every later operation the next identifier from 1), a data-out phase as a data
/// container with a zero-length packet when it ends on a packet boundary, a data-in phase read to the container's
/// length (or to a short packet for 0xFFFFFFFF), never past what the caller bounds it by, and handed on in chunks,
/// then the response. A response of another transaction, a malformed or over-long container, a stall or a time-out
/// is recovered with Cancel, Get Device Status, clear halt and a drain of the pipe; the transaction then fails
/// (`busy` for a phone that did not answer in time, `unknown` otherwise). A device gone fails `disconnected` at once
/// and for good, and is told once through `setOnGone`.
class PTPUsbChannel final {
public:
    using PhoneError = phonescore::PhoneError;

    using Options = PTPUsbChannelOptions;

    /// Takes each piece of a data-in phase; an error ends the transaction with it.
    using Sink = std::function<std::optional<PhoneError>(QByteArrayView piece)>;

    PTPUsbChannel(std::shared_ptr<UsbLink> link, Options options, CameraPause pause);

    /// One transaction; `command` is a codec command container (transaction 0). Returns the response container's
    /// bytes as they came. A data-in phase goes to `sink`; one longer than `maxData` bytes fails the transaction
    /// (`unknown`, recovered) as soon as its header or its bytes show it, before any byte past the bound is taken.
    [[nodiscard]] Expected<QByteArray, PhoneError> transact(QByteArrayView command,
                                                            std::optional<QByteArrayView> outData, const Sink& sink,
                                                            std::stop_token stop, qint64 maxData);
    /// The same with the data-in phase kept in memory, bounded by what the command asks for (`dataBound`).
    [[nodiscard]] Expected<PTPReply, PhoneError>
    exchange(QByteArrayView command, const std::optional<QByteArray>& outData, std::stop_token stop);

    /// The most bytes a data-in phase may hold for this command: the length a partial read asks for, a thumbnail,
    /// a dataset or a list of handles; `maxInMemoryData` for other operations and for a malformed command.
    static qint64 dataBound(QByteArrayView command, const Options& options);

    struct EventRead {
        UsbStatus status = UsbStatus::ok;
        /// None for a time-out and for a container that is no well-formed event (ignored).
        std::optional<PTPUsbContainer::Message> event;
    };
    /// One read of the interrupt pipe (the one reader thread only).
    EventRead readEvent(std::chrono::milliseconds timeout);

    void setOnGone(std::function<void()> onGone);
    bool isGone() const { return m_gone.load(); }
    UsbLink& link() { return *m_link; }
    /// The chunk size in whole packets.
    qsizetype chunkSize() const { return m_chunk; }

private:
    Expected<QByteArray, PhoneError> run(QByteArrayView command, std::optional<QByteArrayView> outData,
                                         const Sink& sink, std::stop_token stop, qint64 maxData);
    std::optional<PhoneError> sendData(quint16 code, quint32 tid, QByteArrayView data, std::stop_token stop);
    std::optional<PhoneError> readData(quint16 code, quint32 tid, const PTPUsbContainer::Header& header,
                                       QByteArrayView first, bool firstShort, const Sink& sink, std::stop_token stop,
                                       qint64 maxData);
    /// A read that skips the zero-length packets ending an earlier transfer and completes a header cut short;
    /// `shortEnd` tells whether the last read came back short.
    UsbCount readContainerStart(qsizetype capacity, std::chrono::milliseconds timeout, bool* shortEnd = nullptr);
    /// Recovers as the status asks and gives the error the transaction fails with.
    PhoneError failed(UsbStatus status, quint16 code, quint32 tid, bool midContainer, const char* where);
    PhoneError fault(quint16 code, quint32 tid, const QString& what);
    void recover(quint32 tid);

    const std::shared_ptr<UsbLink> m_link;
    const Options m_options;
    const CameraPause m_pause;
    const qsizetype m_packet;
    const qsizetype m_chunk;

    std::mutex m_mutex;  // one transaction at a time; guards the members below
    quint32 m_nextID = 1;
    QByteArray m_buffer;

    std::atomic<bool> m_gone = false;
    std::atomic<bool> m_goneTold = false;
    std::mutex m_goneMutex;
    std::function<void()> m_onGone;
};

}  // namespace qv::phones
