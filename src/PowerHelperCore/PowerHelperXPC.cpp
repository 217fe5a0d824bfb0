#include "PowerHelperCore/PowerHelperXPC.h"

#include "PowerHelperCore/PowerHelperInterface.h"

namespace qv::powerhelper {

namespace PHI = PowerHelperInterface;

qv::platform::XpcExportedObject exportPowerHelper(std::shared_ptr<PowerHelperXPC> object)
{
    qv::platform::XpcExportedObject exported;
    exported.request = [object](qv::platform::XpcEnvelope&& request, qv::platform::XpcReplier replier) {
        const auto spec = PHI::specFor(request.op);
        if (!spec)
            return false;
        auto sendStatus = [replier](const HelperStatus& status) {
            (void)replier.reply(PHI::statusArguments(status));  // an ended connection has no one to answer
        };
        switch (spec->call) {
        case PHI::Call::hold: {
            const auto held = PHI::readHoldArguments(request.args);
            if (!held)
                return false;
            object->hold(*held, sendStatus);
            return true;
        }
        case PHI::Call::release:
            if (!PHI::areEmptyArguments(request.args))
                return false;
            object->release(sendStatus);
            return true;
        case PHI::Call::status:
            if (!PHI::areEmptyArguments(request.args))
                return false;
            object->status(sendStatus);
            return true;
        case PHI::Call::version:
            if (!PHI::areEmptyArguments(request.args))
                return false;
            object->version([replier](qint64 version, const QString& build) {
                (void)replier.reply(PHI::versionArguments(version, build));
            });
            return true;
        }
        return false;
    };
    exported.message = [](qv::platform::XpcEnvelope&&) { return false; };
    return exported;
}

}  // namespace qv::powerhelper
