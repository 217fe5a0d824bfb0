#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>

#include <QPointer>
#include <QStringList>

#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Satellites/InstallPlan.h"
#include "QuorvelleCore/Satellites/SatelliteInstalling.h"
#include "QuorvelleCore/Satellites/SatelliteLocations.h"

namespace qv {

class SatelliteProcessControl;

/// Installs the document applications from the agent's embedded bundles into the system folder, or the
/// user's folder when the system one cannot be written, keeps them equal to the embedded copies, and
/// opens, quits and removes them. The static operations are synchronous file work for any thread; the
/// instance runs them on the I/O pool and owns the process side (main thread).
class SatelliteInstaller final : public SatelliteInstalling {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds terminationTimeout{3000};
        std::chrono::milliseconds terminationPoll{100};
        std::chrono::milliseconds deferredUpdateTimeout{120000};
        std::chrono::milliseconds deferredUpdatePoll{250};
    };

    /// An installed copy: where it is and what version it carries.
    struct InstalledCopy {
        QString location;
        BundleVersion version;
        bool operator==(const InstalledCopy&) const = default;
    };

    explicit SatelliteInstaller(QObject* parent = nullptr);
    SatelliteInstaller(SatelliteLocations locations, std::shared_ptr<SatelliteProcessControl> processes, Timing timing,
                       QObject* parent = nullptr);
    ~SatelliteInstaller() override;

    QCoro::Task<Result> ensureInstalled(SatelliteDescriptor descriptor) override;
    QCoro::Task<Result> open(SatelliteDescriptor descriptor) override;
    QCoro::Task<Result> disable(SatelliteDescriptor descriptor) override;
    bool isProcessRunning(const SatelliteDescriptor& descriptor) override;

    /// Whether an update of the application waits for it to quit.
    bool hasWaitingDeferredUpdate(const QString& bundleID) const;
    const SatelliteLocations& locations() const { return m_locations; }

    // ---- file operations (no state, any thread)

    /// The system location, then the user location.
    static QStringList candidateInstallURLs(const SatelliteDescriptor& d, const SatelliteLocations& l);
    static QString installURL(const SatelliteDescriptor& d, const SatelliteLocations& l, bool applicationsWritable);
    static QString embeddedURL(const SatelliteDescriptor& d, const SatelliteLocations& l);
    static std::optional<BundleVersion> version(const QString& bundlePath);
    /// The information file names an acceptable executable and that file is an executable regular file.
    static bool hasExecutable(const QString& bundlePath);
    /// The installed copy has its executable, and when the embedded copy carries a manifest it verifies
    /// against, the installed copy holds exactly the embedded manifest and the files it lists.
    static bool isIntact(const QString& installed, const QString& embedded);
    /// The copy to use: the first candidate whose version is the embedded one and which is intact, else
    /// the first candidate with a readable version; none when no candidate has one.
    static std::optional<InstalledCopy> installedCopy(const SatelliteDescriptor& d, const SatelliteLocations& l);
    static InstallPlan installPlan(const SatelliteDescriptor& d, const SatelliteLocations& l,
                                   const BundleVersion& embedded, const std::optional<BundleVersion>& installed,
                                   const std::optional<QString>& installedURL, bool installedIsIntact,
                                   bool applicationsWritable);
    /// Fails with `embeddedCopyMissing` before looking at anything else.
    static Expected<InstallPlan, SatelliteInstallError> currentPlan(const SatelliteDescriptor& d,
                                                                    const SatelliteLocations& l);
    static bool requiresRestart(const InstallPlan& plan, bool processRunning);
    /// Copies `from` into a hidden staging folder beside `to`, then swaps it into place.
    static Expected<void, SatelliteInstallError> copyBundle(const QString& from, const QString& to,
                                                            const QString& name);
    /// Plans, copies when needed (falling back to the user location), and registers the result.
    static Expected<void, SatelliteInstallError> performInstall(const SatelliteDescriptor& d,
                                                                const SatelliteLocations& l);
    /// The bundle whose icon represents the application: the installed copy, else the embedded one.
    static std::optional<QString> appIconLocation(const SatelliteDescriptor& d, const SatelliteLocations& l);
    /// Whether a folder could be created or written at `path`: its nearest existing ancestor is a
    /// writable folder.
    static bool isWritableLocation(const QString& path);

Q_SIGNALS:
    /// A deferred update ran after the application quit; `installed` is false when it failed.
    void deferredUpdateFinished(const QString& bundleID, bool installed);

private:
    struct DeferredUpdate {
        bool cancelled = false;
        bool finished = false;
    };

    QCoro::Task<Result> terminateAndWait(SatelliteDescriptor descriptor);
    void scheduleDeferredUpdate(const SatelliteDescriptor& descriptor);
    void cancelDeferredUpdate(const QString& bundleID);
    QCoro::Task<Result> launch(SatelliteDescriptor descriptor, bool activating, QStringList arguments);
    static QCoro::Task<> runDeferredUpdate(QPointer<SatelliteInstaller> self, SatelliteDescriptor descriptor,
                                           std::shared_ptr<DeferredUpdate> state);

    const SatelliteLocations m_locations;
    const std::shared_ptr<SatelliteProcessControl> m_processes;
    const Timing m_timing;
    std::map<QString, std::shared_ptr<DeferredUpdate>> m_deferredUpdates;
};

}  // namespace qv
