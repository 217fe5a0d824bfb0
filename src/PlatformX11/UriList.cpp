#include "PlatformX11/UriList.h"

namespace qv::platform {

QList<QUrl> localFileUrls(const QByteArray& uriList)
{
    QList<QUrl> urls;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return {};
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

}  // namespace qv::platform
