#include "PlatformX11/UriList.h"

#include <QMimeData>

#include "QuorvelleCore/Foundation/FileNameCodec.h"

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
    // From the path's bytes: a name that is not UTF-8 (percent-encoded) must come back whole, not as U+FFFD.
    return FileNameCodec::decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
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
        if (isLocalFileUrl(url)) {
            QUrl local = url;
            local.setHost(QString());
            urls.append(local);
        }
    }
    return urls;
}

void writeFileList(QMimeData& data, const QList<QUrl>& urls, FileListMode mode)
{
    data.setUrls(urls);
    QByteArray gnome(mode == FileListMode::cut ? "cut" : "copy");
    for (const QUrl& url : urls)
        gnome += '\n' + url.toEncoded();
    data.setData(QString::fromLatin1(kGnomeCopiedFilesType), gnome);
    if (mode == FileListMode::cut)
        data.setData(QString::fromLatin1(kKdeCutSelectionType), QByteArrayLiteral("1"));
}

std::optional<FileList> readFileList(const QHash<QByteArray, QByteArray>& offers)
{
    FileList list;
    std::optional<FileListMode> gnomeMode;
    QList<QUrl> gnomeUrls;
    if (const auto gnome = offers.constFind(kGnomeCopiedFilesType); gnome != offers.cend()) {
        const qsizetype lineEnd = gnome->indexOf('\n');
        const QByteArray first = gnome->left(lineEnd < 0 ? gnome->size() : lineEnd).trimmed();
        if (first == "cut")
            gnomeMode = FileListMode::cut;
        else if (first == "copy")
            gnomeMode = FileListMode::copy;
        if (gnomeMode && lineEnd >= 0)
            gnomeUrls = localFileUrls(gnome->mid(lineEnd + 1));
    }
    if (const auto uris = offers.constFind(kUriListType); uris != offers.cend())
        list.urls = localFileUrls(*uris);
    else
        list.urls = gnomeUrls;
    if (list.urls.isEmpty())
        return std::nullopt;
    const auto kde = offers.constFind(kKdeCutSelectionType);
    const bool kdeCut = kde != offers.cend() && kde->trimmed() == "1";
    if (gnomeMode == FileListMode::cut || kdeCut)
        list.mode = FileListMode::cut;
    return list;
}

}  // namespace qv::platform
