#include "HandsetProvider/ThumbnailService.h"

#include <cerrno>
#include <mutex>

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QHash>

#include "HandsetProvider/FuseDomain.h"
#include "HandsetProvider/HandsetProviderLog.h"
#include "HandsetProvider/PhonesProviderExtension.h"
#include "PhonesXPC/ErrorRecord.h"
#include "QuorvelleCore/Foundation/Log.h"
#include "QuorvelleCore/Foundation/Sha256.h"

namespace qv::handsetprovider {

namespace {

QString errorText(const qv::SuiteError& error)
{
    return error.domain + u':' + QString::number(error.code);
}

// A path the mount has no item for.
QString resolveErrorText(int error)
{
    if (error == ENOENT)
        return errorText(FileProviderErrors::fileProvider(FileProviderErrors::noSuchItem));
    return QStringLiteral("NSPOSIXErrorDomain:%1").arg(error);
}

}  // namespace

struct ThumbnailRequest {
    QStringList paths;
    double width = 0;
    double height = 0;
    bool cancelled = false;
    std::shared_ptr<ThumbnailProgress> progress;
    // Filled as the look-ups answer.
    qsizetype unresolved = 0;
    QHash<QString, QStringList> pathsOf;
    QList<QString> identifiers;
    QList<std::pair<QString, QString>> failures;
};

struct ThumbnailService::Core : std::enable_shared_from_this<Core> {
    explicit Core(FuseDomain& d) : domain(d) {}

    FuseDomain& domain;
    QDBusConnection connection{QStringLiteral("unconnected")};
    std::mutex mutex;
    QHash<QString, std::shared_ptr<ThumbnailRequest>> requests;

    void resolveAll(const QString& id, const std::shared_ptr<ThumbnailRequest>& request);
    void start(const QString& id);
    void cancel(const QString& id);
    void sendThumbnail(const QString& request, const QString& path, const QByteArray& data, const QString& error);
    void sendFinished(const QString& request, const QString& error);
    void forget(const QString& id);
};

void ThumbnailService::Core::resolveAll(const QString& id, const std::shared_ptr<ThumbnailRequest>& request)
{
    if (request->paths.isEmpty())
        return start(id);
    for (const QString& path : std::as_const(request->paths)) {
        domain.resolve(path,
                       [core = shared_from_this(), id, request, path](std::optional<QString> identifier, int error) {
                           bool last = false;
                           {
                               const std::lock_guard lock(core->mutex);
                               if (identifier) {
                                   if (!request->pathsOf.contains(*identifier))
                                       request->identifiers << *identifier;
                                   request->pathsOf[*identifier] << path;
                               } else {
                                   request->failures.push_back({path, resolveErrorText(error)});
                               }
                               last = --request->unresolved == 0;
                           }
                           if (last)
                               core->start(id);
                       });
    }
}

// Once every path has its answer: the paths without an item answer first, then the batch starts.
void ThumbnailService::Core::start(const QString& id)
{
    std::shared_ptr<ThumbnailRequest> request;
    bool cancelled = false;
    {
        const std::lock_guard lock(mutex);
        request = requests.value(id);
        cancelled = request && request->cancelled;
    }
    if (!request)
        return;
    if (cancelled) {
        sendFinished(id, errorText(phonesxpc::userCancelledError()));
        return forget(id);
    }
    for (const auto& [path, error] : std::as_const(request->failures))
        sendThumbnail(id, path, {}, error);
    auto progress = domain.extension().fetchThumbnails(
        request->identifiers, PhonesProviderExtension::maxPixelSize(request->width, request->height),
        [core = shared_from_this(), id, pathsOf = request->pathsOf](
            const QString& identifier, std::optional<QByteArray> data, std::optional<ProviderError> error) {
            for (const QString& path : pathsOf.value(identifier))
                core->sendThumbnail(id, path, data.value_or(QByteArray()), error ? errorText(error->error) : QString());
        },
        [core = shared_from_this(), id](std::optional<qv::SuiteError> error) {
            core->sendFinished(id, error ? errorText(*error) : QString());
            core->forget(id);
        },
        id);
    bool cancelNow = false;
    {
        const std::lock_guard lock(mutex);
        request->progress = progress;
        cancelNow = request->cancelled;
    }
    if (cancelNow)
        progress->cancel();
}

void ThumbnailService::Core::cancel(const QString& id)
{
    std::shared_ptr<ThumbnailProgress> progress;
    {
        const std::lock_guard lock(mutex);
        const auto request = requests.value(id);
        if (!request)
            return;
        request->cancelled = true;
        progress = request->progress;
    }
    if (progress)
        progress->cancel();
}

void ThumbnailService::Core::sendThumbnail(const QString& request, const QString& path, const QByteArray& data,
                                           const QString& error)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QString::fromLatin1(interfaceName), QStringLiteral("Thumbnail"));
    signal << request << path << data << error;
    connection.send(signal);
}

void ThumbnailService::Core::sendFinished(const QString& request, const QString& error)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QStringLiteral("ThumbnailsFinished"));
    signal << request << error;
    connection.send(signal);
}

void ThumbnailService::Core::forget(const QString& id)
{
    std::shared_ptr<ThumbnailRequest> gone;
    const std::lock_guard lock(mutex);
    gone = requests.take(id);
}

QString ThumbnailService::busNameFor(const QString& serial)
{
    return QStringLiteral("app.quorvelle.HandsetProvider.h") + Sha256::hex(serial.toUtf8()).left(16);
}

ThumbnailService::ThumbnailService(FuseDomain& domain, QString serial, QObject* parent)
    : QObject(parent), m_serial(std::move(serial)), m_core(std::make_shared<Core>(domain))
{
}

ThumbnailService::~ThumbnailService()
{
    QList<std::shared_ptr<ThumbnailRequest>> open;
    {
        const std::lock_guard lock(m_core->mutex);
        open = m_core->requests.values();
    }
    for (const auto& request : std::as_const(open)) {
        if (request->progress)
            request->progress->cancel();
    }
}

qv::Expected<void, QString> ThumbnailService::registerOn(QDBusConnection connection)
{
    if (!connection.isConnected())
        return std::unexpected(QStringLiteral("no session bus"));
    if (!connection.registerObject(QString::fromLatin1(objectPath), this,
                                   QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals))
        return std::unexpected(QStringLiteral("the object path is taken"));
    const QString name = busNameFor(m_serial);
    if (!connection.registerService(name)) {
        connection.unregisterObject(QString::fromLatin1(objectPath));
        return std::unexpected(QStringLiteral("the name %1 is taken").arg(name));
    }
    m_core->connection = connection;
    return {};
}

bool ThumbnailService::callerAllowed(const char* method)
{
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    const QDBusReply<uint> uid = connection().interface()->serviceUid(sender);
    if (uid.isValid() && uid.value() == ::geteuid())
        return true;
    qCWarning(lcSecurity).noquote() << QStringLiteral("miniaturas: chamada %1 de %2 (uid %3) recusada")
                                           .arg(QString::fromLatin1(method), sender,
                                                uid.isValid() ? QString::number(uid.value()) : QStringLiteral("?"));
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("caller is not the session's user"));
    return false;
}

QString ThumbnailService::FetchThumbnails(const QStringList& paths, double width, double height)
{
    if (!callerAllowed("FetchThumbnails"))
        return {};
    if (paths.size() > maxPaths) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("more than %1 paths").arg(maxPaths));
        return {};
    }
    const QString id = PhonesProviderExtension::newThumbnailRequest();
    auto request = std::make_shared<ThumbnailRequest>();
    request->width = width;
    request->height = height;
    for (const QString& path : paths) {
        if (!request->paths.contains(path))
            request->paths << path;
    }
    request->unresolved = request->paths.size();
    {
        const std::lock_guard lock(m_core->mutex);
        m_core->requests.insert(id, request);
    }
    // Signals wait for the batch, which starts once every look-up has answered: the reply may still come after
    // them, so clients listen before they ask and keep what names their request.
    m_core->resolveAll(id, request);
    return id;
}

void ThumbnailService::CancelThumbnails(const QString& request)
{
    if (callerAllowed("CancelThumbnails"))
        m_core->cancel(request);
}

}  // namespace qv::handsetprovider

#include "moc_ThumbnailService.cpp"
