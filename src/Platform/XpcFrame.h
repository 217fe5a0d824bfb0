#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QCborMap>
#include <QString>

#include "Platform/Expected.h"
#include "Platform/UniqueFd.h"

namespace qv::platform {

/// The bounds of one use of the channel. Both ends of a link set the same caps; the output bound is each end's own.
struct XpcLimits {
    /// Bytes of one frame's CBOR map (the 4-byte length not counted).
    qint64 frameCap = 64 * 1024;
    /// Descriptors one frame may carry.
    int descriptorCap = 0;
    /// Nesting of maps and arrays; the frame's own map is level 1.
    int depthCap = 16;
    /// Bytes queued for one peer before a peer that does not read is closed; at least `frameCap`.
    qint64 outputBound = 256 * 1024;
    /// Bytes of the largest frame this end takes in, when less than it may send (an end that is only asked small
    /// questions and answers at length); 0: `frameCap`. A frame announced longer ends the connection unread.
    qint64 receiveCap = 0;

    /// The largest frame this end reads.
    qint64 inboundCap() const { return receiveCap > 0 ? std::min(receiveCap, frameCap) : frameCap; }

    /// Largest frame cap the 4-byte length and one QByteArray hold with room to spare.
    static constexpr qint64 maxFrameCap = qint64(1) << 30;
    /// The kernel's own limit of descriptors per message.
    static constexpr int maxDescriptorCap = 253;

    /// Why these limits cannot be used; nothing when they can.
    std::optional<QString> problem() const;
};

/// A descriptor received or to be sent, owned from the moment it arrives.
using XpcFd = std::shared_ptr<qv::UniqueFd>;

/// One message: a request {id, op, args}, a reply {re, args} or a one-way message {op, args}. A frame that carries
/// descriptors says how many under "fds".
struct XpcEnvelope {
    enum class Kind { request, reply, message };

    Kind kind = Kind::message;
    /// The request's id, or the id of the request a reply answers.
    qint64 id = 0;
    QString op;
    QCborMap args;
    std::vector<XpcFd> fds;
};

/// The frame of an envelope: 4-byte little-endian length, then the CBOR map. Fails when the map is over the frame
/// cap or the envelope carries more descriptors than the descriptor cap.
[[nodiscard]] qv::Expected<QByteArray, QString> encodeXpcFrame(const XpcEnvelope& envelope, const XpcLimits& limits);

/// Cuts a byte stream with its descriptors into envelopes. Any error is final: the connection it came from closes.
class XpcFrameReader final {
public:
    explicit XpcFrameReader(const XpcLimits& limits);

    /// Bytes read in one go and the descriptors that came with them.
    void append(const char* data, qint64 size, std::vector<XpcFd> fds = {});
    /// The next whole envelope; nothing while more bytes are needed.
    [[nodiscard]] qv::Expected<std::optional<XpcEnvelope>, QString> next();
    /// After every whole envelope has been taken: descriptors beyond those of the frame still under way are
    /// descriptors no frame announced.
    [[nodiscard]] qv::Expected<void, QString> checkLeftovers() const;
    /// Bytes of the frame under way that have arrived, and how many are still wanted (4 for a length not yet read).
    qint64 pendingBytes() const { return m_buffer.size() - m_start; }
    qint64 wantedBytes() const;

private:
    XpcLimits m_limits;
    QByteArray m_buffer;
    qint64 m_start = 0;
    std::deque<XpcFd> m_fds;
    bool m_failed = false;
};

/// The envelope in one frame's CBOR bytes (length prefix removed), its descriptors not yet attached: the shared
/// check of depth, well-formedness, one map with nothing after it and the envelope's keys and kinds. `fdCount`
/// is the number of descriptors the frame announces.
[[nodiscard]] qv::Expected<XpcEnvelope, QString> decodeXpcEnvelope(const QByteArray& cbor, int depthCap, int* fdCount);

}  // namespace qv::platform
