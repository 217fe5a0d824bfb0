#include "NotesCore/FileURL.h"

#include <QUrl>

namespace qv::notes::FileURL {

QString encode(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

std::optional<QString> decode(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return std::nullopt;
    if (!parsed.host().isEmpty() && parsed.host() != u"localhost")
        return std::nullopt;
    const QString path = parsed.toLocalFile();
    if (!path.startsWith(u'/') || path.startsWith(u"//"))
        return std::nullopt;
    return path;
}

}  // namespace qv::notes::FileURL
