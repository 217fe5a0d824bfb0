#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "Platform/Expected.h"

namespace qv::handsetprovider {

class AgentChannel;
class AgentClient;
class PhonesProviderExtension;

/// One phone domain as a FUSE mount: every kernel request becomes the extension's item requests to the agent.
/// Writes are staged under the state folder and sent at the close of the last writer (or fsync), which is answered
/// with the phone's answer; the upload state of every item is the read-only extended attribute
/// "user.quorvelle.upload". Replies go to the kernel from whichever thread has the answer; no handler waits.
class FuseDomain final {
public:
    struct Options {
        QString serial;
        QString displayName;
        QString mountPoint;
        /// Staged writes go to "pending" below it.
        QString stateDirectory;
        /// Fetched contents go to "contents" below it.
        QString cacheDirectory;
        bool readOnly = false;
        qint64 cacheBudget = qint64(1) << 30;
        std::shared_ptr<AgentClient> client;
        /// Where the catalogue notice arrives; none when the client is not a channel.
        std::shared_ptr<AgentChannel> channel;
    };

    /// The attribute that tells the upload state, and its values.
    static constexpr char uploadAttribute[] = "user.quorvelle.upload";
    static constexpr char mountType[] = "quorvelle-phone";
    /// The attribute of the mount root that names the session-bus service of the domain.
    static constexpr char busAttribute[] = "user.quorvelle.bus";

    explicit FuseDomain(Options options);
    ~FuseDomain();
    FuseDomain(const FuseDomain&) = delete;
    FuseDomain& operator=(const FuseDomain&) = delete;

    /// Detaches a dead mount left at the mount point, then mounts. The reason when the mount is refused.
    [[nodiscard]] qv::Expected<void, QString> mount();
    /// Serves requests until the mount goes (`stop`, or an unmount by anyone). Blocks.
    void run();
    /// Takes no new requests, waits up to `bound` for the answers in flight, then unmounts; `run` then returns, also
    /// while a file open in the mount or another mount namespace holds it (which gets ENOTCONN once the process
    /// ends). Returns once `run` has, or after 5 s. Any thread.
    void stop(std::chrono::milliseconds bound = std::chrono::seconds(5));

    /// From now on the root's bus attribute tells `name`; empty removes it. Any thread.
    void setBusName(const QString& name);
    /// The identifier of the item at `relative` (slash-separated names as the mount shows them, relative to its
    /// root), found through the same look-ups as the kernel's; else the errno. `done` runs on any thread.
    void resolve(const QString& relative, std::function<void(std::optional<QString> identifier, int error)> done);
    /// The domain's item requests.
    PhonesProviderExtension& extension();

    /// The staged files left under the state folder, relative to "pending".
    static QStringList stagedFiles(const QString& stateDirectory);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace qv::handsetprovider
