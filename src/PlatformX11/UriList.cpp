#include "PlatformX11/UriList.h"

namespace qv::platform {

bool isLocalFileUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString localFilePath(const QUrl& url)
{
    if (!isLocalFileUrl(url))
        return {};
    QUrl here = url;
    here.setHost(QString());
    return here.toLocalFile();
}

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
        if (isLocalFileUrl(url))
            urls.append(url.host().isEmpty() ? url : QUrl::fromLocalFile(localFilePath(url)));
    }
    return urls;
}

}  // namespace qv::platform
