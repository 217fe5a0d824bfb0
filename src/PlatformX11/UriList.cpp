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

namespace {

/// The path's bytes, escapes decoded; none when the path names no file.
std::optional<QByteArray> filePathBytes(const QUrl& url)
{
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    if (!encoded.startsWith('/') || encoded.contains("%2F") || encoded.contains("%2f"))
        return std::nullopt;
    QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

}  // namespace

bool namesNoFile(const QUrl& url)
{
    return !filePathBytes(url);
}

QString localFilePath(const QUrl& url)
{
    if (!isLocalFileUrl(url))
        return {};
    // From the path's bytes: a name that is not UTF-8 (percent-encoded) must come back whole, not as U+FFFD.
    const std::optional<QByteArray> bytes = filePathBytes(url);
    return bytes ? FileNameCodec::decode(*bytes) : QString();
}

Expected<QList<QUrl>, QByteArray> readUriList(const QByteArray& uriList)
{
    QList<QUrl> urls;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return QList<QUrl>{};
        if (!isLocalFileUrl(url))
            continue;
        // Pasting the rest of such a list would act on files the user did not choose.
        if (namesNoFile(url))
            return Unexpected(line);
        QUrl local = url;
        local.setHost(QString());
        urls.append(local);
    }
    return urls;
}

QList<QUrl> localFileUrls(const QByteArray& uriList)
{
    return readUriList(uriList).value_or(QList<QUrl>{});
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
    Expected<QList<QUrl>, QByteArray> gnomeUrls;
    if (const auto gnome = offers.constFind(kGnomeCopiedFilesType); gnome != offers.cend()) {
        const qsizetype lineEnd = gnome->indexOf('\n');
        const QByteArray first = gnome->left(lineEnd < 0 ? gnome->size() : lineEnd).trimmed();
        if (first == "cut")
            gnomeMode = FileListMode::cut;
        else if (first == "copy")
            gnomeMode = FileListMode::copy;
        if (gnomeMode && lineEnd >= 0)
            gnomeUrls = readUriList(gnome->mid(lineEnd + 1));
    }
    const auto uris = offers.constFind(kUriListType);
    const Expected<QList<QUrl>, QByteArray> read = uris != offers.cend() ? readUriList(*uris) : gnomeUrls;
    if (read)
        list.urls = *read;
    else
        list.notAFile = read.error();
    if (list.urls.isEmpty() && list.notAFile.isEmpty())
        return std::nullopt;
    const auto kde = offers.constFind(kKdeCutSelectionType);
    const bool kdeCut = kde != offers.cend() && kde->trimmed() == "1";
    if (gnomeMode == FileListMode::cut || kdeCut)
        list.mode = FileListMode::cut;
    return list;
}

}  // namespace qv::platform
