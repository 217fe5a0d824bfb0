#include "QuorvelleCore/System/PhoneThumbnailRequest.h"

#include <sys/xattr.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QObject>
#include <QRegularExpression>
#include <QTimer>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

namespace qv {

namespace {

/// Receives the service's signals on the waiting thread; keeps those of other requests until its own is known.
class ThumbnailListener final : public QObject {
    Q_OBJECT

public:
    QString request;
    QList<std::pair<QString, PhoneThumbnailRequest::Item>> early;
    QList<std::pair<QString, QString>> earlyFinished;
    std::function<void(const PhoneThumbnailRequest::Item&)> item;
    std::function<void(const QString&)> finished;

public Q_SLOTS:
    void onThumbnail(const QString& id, const QString& path, const QByteArray& data, const QString& error)
    {
        PhoneThumbnailRequest::Item answer{path, data, error};
        if (request.isEmpty())
            early.push_back({id, std::move(answer)});
        else if (id == request)
            item(answer);
    }
    void onFinished(const QString& id, const QString& error)
    {
        if (request.isEmpty())
            earlyFinished.push_back({id, error});
        else if (id == request)
            finished(error);
    }
};

}  // namespace

std::optional<QString> PhoneThumbnailRequest::busNameAt(const QString& mountRoot)
{
    char value[256] = {};
    const ssize_t n = ::getxattr(FileNameCodec::encode(mountRoot).constData(), busAttribute, value, sizeof value);
    if (n <= 0)
        return std::nullopt;
    // Only a phone service's own name is called, whoever set the attribute.
    static const QRegularExpression pattern(QStringLiteral("^app\\.quorvelle\\.HandsetProvider\\.h[0-9a-f]{16}$"));
    const QString name = QString::fromUtf8(value, n);
    if (!pattern.match(name).hasMatch())
        return std::nullopt;
    return name;
}

PhoneThumbnailRequest::Result PhoneThumbnailRequest::run(QDBusConnection connection, Options options)
{
    Result result;
    if (!connection.isConnected()) {
        result.failure = QStringLiteral("no session bus");
        return result;
    }
    QEventLoop loop;
    ThumbnailListener listener;
    bool cancelled = false;
    bool done = false;
    const auto cancel = [&] {
        if (cancelled || listener.request.isEmpty())
            return;
        cancelled = true;
        QDBusMessage call =
            QDBusMessage::createMethodCall(options.busName, QString::fromLatin1(objectPath),
                                           QString::fromLatin1(interfaceName), QStringLiteral("CancelThumbnails"));
        call << listener.request;
        connection.send(call);
    };
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    listener.item = [&](const Item& item) {
        if (done || cancelled)
            return;
        result.items.push_back(item);
        const Next next = options.onItem ? options.onItem(item) : Next::wait;
        if (next == Next::stop)
            finish();
        else if (next == Next::cancel)
            cancel();
    };
    listener.finished = [&](const QString& error) {
        if (done)
            return;
        result.finished = error;
        finish();
    };
    const QString path = QString::fromLatin1(objectPath);
    const QString interface = QString::fromLatin1(interfaceName);
    // Listening before asking: the first answers may come before the call's reply.
    if (!connection.connect(options.busName, path, interface, QStringLiteral("Thumbnail"), &listener,
                            SLOT(onThumbnail(QString, QString, QByteArray, QString)))
        || !connection.connect(options.busName, path, interface, QStringLiteral("ThumbnailsFinished"), &listener,
                               SLOT(onFinished(QString, QString)))) {
        result.failure = QStringLiteral("cannot listen to %1").arg(options.busName);
        return result;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(options.busName, path, interface, QStringLiteral("FetchThumbnails"));
    call << options.paths << options.width << options.height;
    QDBusPendingCallWatcher watcher(connection.asyncCall(call, int(options.bound.count())));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        const QDBusPendingReply<QString> reply = watcher;
        if (reply.isError()) {
            result.failure = reply.error().message();
            return finish();
        }
        listener.request = reply.value();
        for (const auto& [id, item] : std::as_const(listener.early)) {
            if (id == listener.request)
                listener.item(item);
        }
        for (const auto& [id, error] : std::as_const(listener.earlyFinished)) {
            if (id == listener.request)
                listener.finished(error);
        }
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        result.failure = QStringLiteral("no answer in time");
        cancel();
        finish();
    });
    bound.start(options.bound);
    const std::stop_callback stopped(options.stop, [&loop] {
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!options.stop.stop_requested())
        loop.exec();
    if (!done) {
        if (result.failure.isEmpty())
            result.failure = QStringLiteral("stopped");
        cancel();
    }
    connection.disconnect(options.busName, path, interface, QStringLiteral("Thumbnail"), &listener,
                          SLOT(onThumbnail(QString, QString, QByteArray, QString)));
    connection.disconnect(options.busName, path, interface, QStringLiteral("ThumbnailsFinished"), &listener,
                          SLOT(onFinished(QString, QString)));
    return result;
}

}  // namespace qv

#include "PhoneThumbnailRequest.moc"
