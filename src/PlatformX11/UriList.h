#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace qv::platform {

/// The local files of a text/uri-list, as a selection owner offers it: comment and blank lines skipped, remote
/// URLs left out; none unless every other line is a URL.
QList<QUrl> localFileUrls(const QByteArray& uriList);

}  // namespace qv::platform
