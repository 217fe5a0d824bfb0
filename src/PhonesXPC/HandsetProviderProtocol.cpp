#include "PhonesXPC/HandsetProviderProtocol.h"

#include "PhonesXPC/PhonesXPCInterface.h"

namespace qv::phonesxpc {

namespace PXI = PhonesXPCInterface;

qv::platform::XpcExportedObject exportHandsetProvider(std::shared_ptr<HandsetProviderProtocol> object)
{
    qv::platform::XpcExportedObject exported;
    exported.request = [](qv::platform::XpcEnvelope&&, qv::platform::XpcReplier) { return false; };
    exported.message = [object](qv::platform::XpcEnvelope&& message) {
        const auto spec = PXI::specFor(PXI::Protocol::extensionSide, message.op);
        if (!spec || !PXI::checkArguments(*spec, message.args, qsizetype(message.fds.size())))
            return false;
        object->catalogChanged(message.args.value(QStringLiteral("domain")).toString());
        return true;
    };
    return exported;
}

bool sendCatalogChanged(qv::platform::XpcConnection& connection, const QString& domain)
{
    QCborMap args;
    args.insert(QStringLiteral("domain"), domain);
    return connection.send(PXI::selector(PXI::Op::catalogChanged), args);
}

}  // namespace qv::phonesxpc
