#pragma once

#include <deque>
#include <mutex>

#include "Phones/CameraDriver.h"

namespace qv::phones::test {

/// A device that answers PTP operations from a script, in order, and records what it was sent. Once the script is
/// spent it answers OK with no data.
class ScriptedPTPSender final : public PTPCommandSending {
public:
    struct Sent {
        QByteArray command;
        std::optional<QByteArray> outData;
    };

    void answer(PTPReply reply) { m_replies.push_back(Expected<PTPReply, phonescore::PhoneError>(std::move(reply))); }
    void fail(phonescore::PhoneError error) { m_replies.push_back(Unexpected(error)); }

    const QList<Sent>& sent() const { return m_sent; }

    Expected<PTPReply, phonescore::PhoneError>
    sendPTP(const QByteArray& command, const std::optional<QByteArray>& outData, std::stop_token) override
    {
        m_sent.append(Sent{command, outData});
        if (m_replies.empty())
            return PTPReply{QByteArray(), QByteArray::fromHex("0c0000000300012000000000")};
        auto next = std::move(m_replies.front());
        m_replies.pop_front();
        return next;
    }

private:
    std::deque<Expected<PTPReply, phonescore::PhoneError>> m_replies;
    QList<Sent> m_sent;
};

}  // namespace qv::phones::test
