#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

namespace qv {

/// A client of a phone domain's thumbnails on the session bus: the service named by the mount root's
/// "user.quorvelle.bus" attribute, asked for paths relative to that root. One request, waited for on the calling
/// thread (which need not run an event loop of its own), never longer than its bound or past its stop token.
class PhoneThumbnailRequest final {
public:
    static constexpr char busAttribute[] = "user.quorvelle.bus";
    static constexpr char objectPath[] = "/app/quorvelle/HandsetProvider";
    static constexpr char interfaceName[] = "app.quorvelle.HandsetProvider1";

    /// The bus name the mount root tells; none when it tells none or a name no phone service takes.
    static std::optional<QString> busNameAt(const QString& mountRoot);

    struct Item {
        QString path;
        QByteArray data;
        /// "domain:code"; empty for none.
        QString error;
    };
    enum class Next { wait, stop, cancel };

    struct Options {
        QString busName;
        QStringList paths;
        double width = 0;
        double height = 0;
        std::chrono::milliseconds bound = std::chrono::seconds(30);
        std::stop_token stop;
        /// Each item as it comes: go on waiting, stop waiting, or cancel the request and wait for its final answer.
        std::function<Next(const Item&)> onItem;
    };

    struct Result {
        QList<Item> items;
        /// The final answer's error ("" for none); none when no final answer came.
        std::optional<QString> finished;
        /// Why the request could not be made or was left: empty when it was not.
        QString failure;
    };

    static Result run(QDBusConnection connection, Options options);
};

}  // namespace qv
