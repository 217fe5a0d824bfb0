#pragma once

#include "PowerHelperCore/PowerHelperXPC.h"

namespace qv::powerhelper {

class HelperDaemon;

/// Answers the calls of one connection, on its reader thread, each once the engine has finished. The daemon
/// outlives every connection.
class HelperService final : public PowerHelperXPC {
public:
    HelperService(qint64 connectionID, HelperDaemon& daemon);

    void hold(const KeepAwakeRequest& request, StatusReply reply) override;
    void release(StatusReply reply) override;
    void status(StatusReply reply) override;
    void version(VersionReply reply) override;

private:
    qint64 m_connectionID;
    HelperDaemon& m_daemon;
};

}  // namespace qv::powerhelper
