#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "Phones/DomainRegistry.h"
#include "Platform/XpcConnection.h"
#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Foundation/Subscription.h"

namespace qv {
class NotificationCenter;
}

namespace qv::phones {

/// A connection with an identity that completions on any thread can carry; compared by address, never by content.
class XPCConnectionBox final {
public:
    explicit XPCConnectionBox(platform::XpcConnection connection) : connection(std::move(connection)) {}
    platform::XpcConnection connection;
};

/// Opens the phone file-domain process's service for a domain. The completion runs exactly once, on any thread,
/// with a connection neither configured nor resumed, or with the error.
class ExtensionServiceOpening {
public:
    using Completion = std::function<void(std::shared_ptr<XPCConnectionBox> box, std::optional<SuiteError> error)>;
    virtual ~ExtensionServiceOpening() = default;
    virtual void open(const QString& serial, const QString& displayName, Completion completion) = 0;
};

/// The production opener: the domain's socket from the registry (absent: "NSFileProviderErrorDomain" -2001), then
/// `ExtensionSocket::connect` (missing, refused or failing its checks: -1004). On the global thread pool.
class FileProviderServiceOpener final : public ExtensionServiceOpening {
public:
    explicit FileProviderServiceOpener(QString registryPath = DomainLocations::standard().registryPath());
    void open(const QString& serial, const QString& displayName, Completion completion) override;

    /// The same, blocking, on the calling thread.
    static void openNow(const QString& registryPath, const QString& serial, const Completion& completion);

private:
    QString m_registryPath;
};

/// A source of announcements that the phone file-domain process started.
class ExtensionLaunchObserving {
public:
    virtual ~ExtensionLaunchObserving() = default;
    /// Runs `action` on the main thread at every announcement from now on.
    virtual void start(std::function<void()> action) = 0;
};

/// Observes one notice name through `NotificationCenter::observe`; started once, it stays until destroyed. Serves
/// the process's start notice and the explorer's catalogue-refresh request. Main thread.
class DarwinLaunchObserver final : public QObject, public ExtensionLaunchObserving {
    Q_OBJECT
public:
    /// Without a centre: `BusNotificationCenter::session()`.
    explicit DarwinLaunchObserver(QString name, std::shared_ptr<NotificationCenter> center = {},
                                  QObject* parent = nullptr);
    ~DarwinLaunchObserver() override;

    const QString& name() const { return m_name; }
    bool isRegistered() const { return m_subscription.isActive(); }
    /// A second start while registered does nothing; a refused observation is logged and a later start tries again.
    void start(std::function<void()> action) override;

private:
    QString m_name;
    std::shared_ptr<NotificationCenter> m_center;
    Subscription m_subscription;
};

}  // namespace qv::phones
