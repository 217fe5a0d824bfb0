#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <QObject>
#include <QStringList>

#include "QuorvelleCore/Foundation/Expected.h"

class QTimer;

namespace qv::platform {
class XpcConnection;
class XpcListener;
}  // namespace qv::platform

namespace qv::powerhelper {

class HelperDaemon;
class PeerAdmission;
class PowerInputs;

/// The daemon process on the main loop: its listening socket (inherited from systemd, or bound with `--listen`),
/// one connection per admitted client, the power and thermal inputs, the tick, and the two ways out (idle, or a
/// termination signal), each releasing the block first and exiting with status 0. Only a start-up failure exits
/// with status 1.
class PowerHelper final : public QObject {
public:
    struct Options {
        /// Bind this path instead of taking the socket systemd passed.
        std::optional<QString> listenPath;
        QString sysfsRoot = QStringLiteral("/sys");
        std::chrono::milliseconds tick{5000};
        std::chrono::milliseconds idleLimit{60000};
        std::chrono::milliseconds firstFrameDeadline{10000};
        std::chrono::milliseconds frameDeadline{10000};
    };

    /// `--listen PATH`, and for tests `--sysfs-root DIR`, `--tick-ms N`, `--idle-ms N`, `--first-frame-ms N`,
    /// `--frame-ms N`.
    [[nodiscard]] static qv::Expected<Options, QString> parseArguments(const QStringList& arguments);
    /// The suite's build string compiled in; "dev" when the build had none.
    static QString build();

    /// Runs the daemon in the running application's loop; returns only the status of a failed start.
    static int run(const QStringList& arguments);

    ~PowerHelper() override;

private:
    explicit PowerHelper(Options options);
    [[nodiscard]] qv::Expected<void, QString> start();
    void accept(qv::platform::XpcConnection&& connection);
    void forget(qint64 id);
    void onTick();
    [[noreturn]] static void exitNow(int status);

    Options m_options;
    std::unique_ptr<HelperDaemon> m_daemon;
    std::unique_ptr<PeerAdmission> m_admission;
    PowerInputs* m_inputs = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<qv::platform::XpcListener> m_listener;
    std::mutex m_connectionsMutex;
    std::map<qint64, std::unique_ptr<qv::platform::XpcConnection>> m_connections;
};

}  // namespace qv::powerhelper
