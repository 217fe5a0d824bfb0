#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace qv::platform {

/// Whether the URL names a file on this machine: the file scheme with no host or "localhost" (any case). A
/// file://host/… URL names another machine's file, which no local path reaches.
bool isLocalFileUrl(const QUrl& url);
/// The path of a local file URL ("file://localhost/a" gives "/a"); empty for any other URL.
QString localFilePath(const QUrl& url);

/// The local files of a text/uri-list, as a selection owner offers it: comment and blank lines skipped, remote
/// URLs (other schemes, other hosts) left out; none unless every other line is a URL.
QList<QUrl> localFileUrls(const QByteArray& uriList);

}  // namespace qv::platform
