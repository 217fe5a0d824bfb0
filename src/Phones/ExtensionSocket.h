#pragma once

#include <QString>

#include "Platform/PrivateFolder.h"
#include "Platform/XpcConnection.h"
#include "QuorvelleCore/Foundation/Expected.h"

namespace qv::phones {

/// The agent's one way onto a phone file-domain process's socket. Whoever can bind that socket receives every file
/// the user reads or writes on the phone, so the socket's folder must be this user's alone (`PrivateFolder`: owner,
/// mode, no link) and the peer must run under this user's uid, both checked before anything is sent; each refusal is
/// logged under "app.quorvelle.phones". The connection comes back with the contract's caps, neither configured nor
/// resumed. Blocking (a local connect); any thread.
class ExtensionSocket final {
public:
    ExtensionSocket() = delete;

    [[nodiscard]] static Expected<platform::XpcConnection, QString> connect(const QString& socketPath);
};

}  // namespace qv::phones
