#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "ExplorerApp/VolumeEjector.h"
#include "ExplorerCore/VolumeEject.h"

namespace qv::explorerapp {

class ExplorerDialogs;

/// A window's Eject command: it ejects only a volume the ejectability rule allows, and tells the user why an
/// ejection failed through the window's alerts.
class VolumeEjectCommand final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<ExplorerDialogs> dialogs;
        VolumeEjector::Services ejector;
        /// The volume's traits, read on the I/O pool; the system's (mount table, UDisks2, sysfs) when empty.
        std::function<std::optional<explorer::VolumeEject::Traits>(const QString& path)> traits;
    };

    explicit VolumeEjectCommand(Services services, QObject* parent = nullptr);

    /// The window the alerts hang on.
    void setHost(QWidget* host) { m_host = host; }

    /// Ejects the volume at `path`, shown to the user as `name` (its last path component when empty). Nothing
    /// happens unless the volume may be ejected; a failure is shown as an error alert. `finished` follows.
    void eject(const QString& path, const QString& name = {});

    /// The alert's text for a failure: "explorer.eject.failed", "explorer.eject.inUse" or "explorer.eject.inUseBy"
    /// with the names joined by the locale's list format.
    static QString message(const EjectFailure& failure, const QString& name, const QLocale& locale = QLocale());

Q_SIGNALS:
    /// `ejected` false when the rule refused the volume (nothing was tried).
    void finished(const QString& path, bool ejected, const qv::explorerapp::EjectResult& result);

private:
    static QCoro::Task<> run(QPointer<VolumeEjectCommand> self, QString path, QString name);

    Services m_services;
    QPointer<QWidget> m_host;
};

}  // namespace qv::explorerapp
