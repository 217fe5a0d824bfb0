#pragma once

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>

#include "PhonesCore/ConnectionNotices.h"
#include "PhonesCore/PhoneError.h"

namespace qv::phones {

/// How one USB request ended.
enum class UsbStatus {
    ok,
    timedOut,  ///< nothing (or not everything) moved in time
    stalled,   ///< the endpoint is halted until a clear halt
    gone,      ///< the device is no longer there
    busy,      ///< the interface is held by another program
    denied,    ///< no access to the device node
    failed,    ///< any other failure
};

/// Why a device gave no link or no interface: gone, or a problem the user is told of.
struct UsbOpenFailure {
    /// None: the device is no longer there.
    std::optional<phonescore::PhoneAccessProblem> problem;

    /// `disconnected` for a device gone, `busy` for an interface held elsewhere, `unknown` otherwise.
    phonescore::PhoneError phoneError() const;
    /// The failure a request's status stands for; none for `ok` and the statuses of a transfer under way.
    static std::optional<UsbOpenFailure> of(UsbStatus status);
    bool operator==(const UsbOpenFailure&) const = default;
};

/// A request's status and the bytes it moved, also when it failed part-way.
struct UsbCount {
    UsbStatus status = UsbStatus::ok;
    qsizetype count = 0;
    bool operator==(const UsbCount&) const = default;
};

/// The still-image interface of one USB device: its bulk pipes, its interrupt pipe and the class requests. Blocking
/// calls with time-outs. The bulk pipes are used by one transaction at a time (the caller's lock); the interrupt
/// pipe by one reader thread; the class requests and clear halt from either.
class UsbLink {
public:
    enum class Endpoint { bulkOut, bulkIn, interruptIn };

    UsbLink() = default;
    virtual ~UsbLink() = default;
    UsbLink(const UsbLink&) = delete;
    UsbLink& operator=(const UsbLink&) = delete;

    /// Claims the still-image interface; `busy` when another program holds it.
    virtual UsbStatus claim() = 0;
    /// The bulk endpoints' maximum packet size (512 at high speed, 1024 at super speed).
    virtual int maxPacketSize() const = 0;
    /// One transfer of all of `data`; an empty view sends a zero-length packet.
    virtual UsbCount bulkOut(QByteArrayView data, std::chrono::milliseconds timeout) = 0;
    /// One transfer into `into`: it ends when `capacity` bytes came or with a short packet. `capacity` is a multiple
    /// of the maximum packet size.
    virtual UsbCount bulkIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) = 0;
    virtual UsbCount interruptIn(char* into, qsizetype capacity, std::chrono::milliseconds timeout) = 0;
    /// The class request Cancel (0x64) for a transaction.
    virtual UsbStatus cancelRequest(quint32 transactionId) = 0;
    /// The class request Get Device Status (0x67): its data (length, code, then the halted endpoints).
    virtual UsbStatus deviceStatus(QByteArray& status) = 0;
    virtual UsbStatus clearHalt(Endpoint endpoint) = 0;
};

}  // namespace qv::phones
