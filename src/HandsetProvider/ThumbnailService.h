#pragma once

#include <memory>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include "Platform/Expected.h"

namespace qv::handsetprovider {

class FuseDomain;
class ThumbnailProgress;

/// A phone domain's thumbnails on the session bus, where no file-system call can ask for them: paths relative to the
/// mount root are resolved through the mount's own look-ups and asked as one batch; answers come back as signals,
/// from the batch's queue. Callers of another uid are refused. Lives on the thread of the bus connection's events.
class ThumbnailService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.quorvelle.HandsetProvider1")

public:
    static constexpr char objectPath[] = "/app/quorvelle/HandsetProvider";
    static constexpr char interfaceName[] = "app.quorvelle.HandsetProvider1";
    /// More paths in one request are refused.
    static constexpr qsizetype maxPaths = 10000;

    /// "app.quorvelle.HandsetProvider.h" and the first 16 lower-case hexadecimal digits of the serial's SHA-256.
    static QString busNameFor(const QString& serial);

    /// The domain must outlive the service.
    ThumbnailService(FuseDomain& domain, QString serial, QObject* parent = nullptr);
    ~ThumbnailService() override;

    /// Exports the object and takes the domain's bus name; the reason when either is refused.
    [[nodiscard]] qv::Expected<void, QString> registerOn(QDBusConnection connection);

public Q_SLOTS:
    /// The request identifier; every answer comes later as `Thumbnail` signals and one `ThumbnailsFinished`.
    Q_SCRIPTABLE QString FetchThumbnails(const QStringList& paths, double width, double height);
    Q_SCRIPTABLE void CancelThumbnails(const QString& request);

Q_SIGNALS:
    // Declared for the interface's description; sent as bus messages from the batch's queue.
    Q_SCRIPTABLE void Thumbnail(const QString& request, const QString& path, const QByteArray& data,
                                const QString& error);
    Q_SCRIPTABLE void ThumbnailsFinished(const QString& request, const QString& error);

private:
    /// The requests and the connection, held by every answer still to come, which may outlive the object.
    struct Core;

    bool callerAllowed(const char* method);

    const QString m_serial;
    std::shared_ptr<Core> m_core;
};

}  // namespace qv::handsetprovider
