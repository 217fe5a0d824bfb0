#pragma once

#include <functional>
#include <memory>

#include "Platform/XpcConnection.h"
#include "PowerHelperCore/HelperStatus.h"
#include "PowerHelperCore/KeepAwakeRequest.h"

namespace qv::powerhelper {

/// The daemon's four calls. Every call but `version` answers with the status after it.
class PowerHelperXPC {
public:
    using StatusReply = std::function<void(const HelperStatus& status)>;
    using VersionReply = std::function<void(qint64 version, const QString& build)>;

    virtual ~PowerHelperXPC() = default;

    virtual void hold(const KeepAwakeRequest& request, StatusReply reply) = 0;
    virtual void release(StatusReply reply) = 0;
    virtual void status(StatusReply reply) = 0;
    virtual void version(VersionReply reply) = 0;
};

/// Serves an implementation on a connection: each request is checked against its operation's schema (an unknown
/// operation or mistyped arguments close the connection) and its reply goes back to the caller. One-way messages
/// are not part of the protocol and close it too.
qv::platform::XpcExportedObject exportPowerHelper(std::shared_ptr<PowerHelperXPC> object);

}  // namespace qv::powerhelper
