#include "NotesCore/FileURL.h"

#include <QUrl>

#include "Platform/DesktopEntry.h"
#include "Platform/FileNameCodec.h"

namespace qv::notes::FileURL {

QString encode(const QString& path)
{
    // From the name's bytes: QUrl would write a byte that is not UTF-8 as U+FFFD, and the draft would name
    // another file.
    return QString::fromLatin1(platform::DesktopEntry::fileUri(FileNameCodec::encode(path)));
}

std::optional<QString> decode(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return std::nullopt;
    if (!parsed.host().isEmpty() && parsed.host() != u"localhost")
        return std::nullopt;
    const QString path = FileNameCodec::decode(QByteArray::fromPercentEncoding(parsed.path(QUrl::FullyEncoded).toLatin1()));
    if (!path.startsWith(u'/') || path.startsWith(u"//"))
        return std::nullopt;
    return path;
}

}  // namespace qv::notes::FileURL
