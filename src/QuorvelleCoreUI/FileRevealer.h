#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QUrl>

class QDBusConnection;

namespace qv {

/// Shows files in the user's file manager: `org.freedesktop.FileManager1.ShowItems` on the
/// session bus with their URIs, else the first file's folder through the desktop's URL handler. Only local files
/// are ever passed on, and never through a shell or a command line. Main thread only.
struct FileRevealer {
    using OpenUrl = std::function<bool(const QUrl& url)>;

    static constexpr auto service = "org.freedesktop.FileManager1";
    static constexpr auto path = "/org/freedesktop/FileManager1";

    /// The `file:` URIs of the local files among `urls`, in order; any other URL is dropped.
    static QStringList localFileUris(const QList<QUrl>& urls);
    /// Asks the file manager on `bus` when it is there, else `openUrl` for the first file's folder. Answers whether
    /// anything was asked; nothing is when no URL names a local file.
    static bool reveal(const QList<QUrl>& urls, const QDBusConnection& bus, const OpenUrl& openUrl);
};

}  // namespace qv
