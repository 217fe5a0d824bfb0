#pragma once

#include <memory>

#include "Platform/XpcConnection.h"

namespace qv::phonesxpc {

/// What the extension serves and the agent calls: one one-way notice that a phone's catalogue changed. The agent
/// sends it first on every connection it opens.
class HandsetProviderProtocol {
public:
    virtual ~HandsetProviderProtocol() = default;
    virtual void catalogChanged(const QString& domain) = 0;
};

/// Serves an implementation on a connection; any request, an unknown message or one off its schema closes it.
qv::platform::XpcExportedObject exportHandsetProvider(std::shared_ptr<HandsetProviderProtocol> object);

/// The agent's notice; false when the connection has ended.
[[nodiscard]] bool sendCatalogChanged(qv::platform::XpcConnection& connection, const QString& domain);

}  // namespace qv::phonesxpc
