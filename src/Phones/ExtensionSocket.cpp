#include "Phones/ExtensionSocket.h"

#include <cerrno>

#include <unistd.h>

#include <QFileInfo>

#include "Phones/PhonesFiles.h"
#include "PhonesXPC/PhonesXPCInterface.h"
#include "Platform/ErrnoText.h"
#include "Platform/PrivateFolder.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phones {

Expected<platform::XpcConnection, QString> ExtensionSocket::connect(const QString& socketPath)
{
    const QString folder = QFileInfo(socketPath).path();
    if (const auto problem = platform::PrivateFolder::check(FileNameCodec::encode(folder))) {
        // A missing folder is only a program not started yet; anything else is someone else's folder.
        if (problem->kind == platform::PrivateFolder::Problem::Kind::unreadable && problem->error == ENOENT)
            return Unexpected(platform::errnoText(ENOENT));
        const QString reason = QStringLiteral("pasta do soquete da extensão recusada: %1 (%2)")
                                   .arg(FileNameCodec::displayed(folder), PhonesFiles::privateFolderProblem(*problem));
        qCCritical(lcPhones).noquote() << reason;
        return Unexpected(reason);
    }
    const uid_t own = ::geteuid();
    auto connection = platform::XpcConnection::connectTo(
        socketPath, phonesxpc::PhonesXPCInterface::agentLimits(), [own](const platform::XpcPeer& peer) {
            if (peer.uid == own)
                return true;
            qCCritical(lcPhones).noquote()
                << QStringLiteral("extensão recusada: o processo %1 é do uid %2, não do agente")
                       .arg(peer.pid)
                       .arg(peer.uid);
            return false;
        });
    if (!connection)
        return Unexpected(connection.error());
    return std::move(*connection);
}

}  // namespace qv::phones
