#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>

#include "Phones/FakeCameraDriver.h"
#include "Phones/UsbLink.h"

namespace qv::phones::test {

/// A USB link whose device side is the in-memory camera driver: it reassembles the host's containers from bulk
/// transfers, answers OpenSession, CloseSession, GetThumb and the restriction itself and everything else through
/// the driver's PTP responder, and sends data and response containers back as USB transfers (a zero-length packet
/// after each one that ends on a packet boundary). GetObject of a patterned file is streamed, never held. It records
/// the wire and can be scripted with events and faults. Bulk reads with nothing to read time out at once; interrupt
/// reads wait up to their time-out for an event.
class FakeUsbLink final : public UsbLink {
public:
    struct Command {
        quint16 operation = 0;
        quint32 transactionID = 0;
        QList<quint32> params;
    };

    explicit FakeUsbLink(std::shared_ptr<FakeCameraDriver> driver, int packetSize = 512);

    // ---- scripting the device
    void sendEvent(quint16 code, const QList<quint32>& params);
    /// An interrupt transfer of any bytes.
    void sendRawEvent(const QByteArray& bytes);
    /// No storages (or `code` instead of the list) until `lift`; Store Added is the test's to send.
    void restrict(std::optional<quint16> code = std::nullopt);
    void lift();
    /// The next OpenSession is answered with `code` (and no session is opened unless it is OK).
    void answerNextOpen(quint16 code);
    void setThumbnail(quint32 handle, const QByteArray& bytes);
    void setClaimStatus(UsbStatus status);
    /// Data-in containers go out as transfers of at most `bytes` each (0: one transfer).
    void splitDataIn(qsizetype bytes);
    /// Data-in containers announce 0xFFFFFFFF.
    void announceUnknownLength(bool unknown);
    /// The next data-in container announces `delta` bytes more than it carries.
    void lieAboutNextDataLength(qint64 delta);
    /// The next response carries another transaction identifier.
    void misnumberNextResponse();
    /// The next response is never sent.
    void dropNextResponse();
    /// The next bulk-in read stalls, and every one after it until the endpoint's halt is cleared.
    void stallNextRead();
    /// Gone once the host has read this many bytes more from the bulk-in pipe.
    void unplugAfter(qint64 bytes);
    void unplug();
    /// Every container the device sends (data and response) passes through this first.
    void setMutator(std::function<QByteArray(QByteArray)> mutate);

    // ---- records
    QList<Command> commands() const;
    /// Every bulk-out transfer's length, zero-length packets included.
    QList<qsizetype> bulkOutLengths() const;
    qsizetype largestReadCapacity() const;
    /// Every byte the host has read from the bulk-in pipe.
    qint64 bytesIn() const;
    int cancels() const;
    int statusRequests() const;
    int clearedHalts() const;
    bool sessionOpen() const;
    int claims() const;

    // ---- UsbLink
    UsbStatus claim() override;
    int maxPacketSize() const override { return m_packet; }
    UsbCount bulkOut(QByteArrayView data, std::chrono::milliseconds timeout) override;
    UsbCount bulkIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) override;
    UsbCount interruptIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) override;
    UsbStatus cancelRequest(quint32 transactionId) override;
    UsbStatus deviceStatus(QByteArray& status) override;
    UsbStatus clearHalt(Endpoint endpoint) override;

private:
    /// One transfer the device has ready: `size` bytes made by `fill`, then a zero-length packet when the size is a
    /// multiple of the packet size.
    struct Transfer {
        qint64 size = 0;
        std::function<void(qint64 offset, char* into, qsizetype count)> fill;
        qint64 sent = 0;
        bool zeroPending = false;
    };

    // All below with m_mutex held.
    void received(const QByteArray& container, std::optional<QByteArray> data);
    void answer(const Command& command, const QByteArray& data, quint16 code, const QList<quint32>& params);
    void queueBytes(QByteArray bytes);
    void queueData(qint64 payloadSize, std::function<void(qint64 offset, char* into, qsizetype count)> payload,
                   quint16 code, quint32 tid);

    const std::shared_ptr<FakeCameraDriver> m_driver;
    const int m_packet;

    mutable std::mutex m_mutex;
    std::condition_variable m_eventsChanged;
    std::deque<Transfer> m_in;
    std::deque<QByteArray> m_events;
    QByteArray m_pendingCommand;  // a command waiting for its data phase
    QByteArray m_pendingData;
    std::optional<qint64> m_pendingDataLength;

    bool m_session = false;
    std::optional<quint16> m_restricted;
    bool m_restrictedEmpty = false;
    std::optional<quint16> m_nextOpen;
    QHash<quint32, QByteArray> m_thumbnails;
    UsbStatus m_claimStatus = UsbStatus::ok;
    qsizetype m_split = 0;
    bool m_unknownLength = false;
    qint64 m_lie = 0;
    bool m_misnumber = false;
    bool m_dropResponse = false;
    bool m_stallNext = false;
    bool m_halted = false;
    std::optional<qint64> m_unplugAfter;
    bool m_gone = false;
    std::function<QByteArray(QByteArray)> m_mutate;

    QList<Command> m_commands;
    QList<qsizetype> m_outLengths;
    qsizetype m_largestRead = 0;
    qint64 m_bytesIn = 0;
    int m_cancels = 0;
    int m_statusRequests = 0;
    int m_clearedHalts = 0;
    int m_claims = 0;
};

}  // namespace qv::phones::test
