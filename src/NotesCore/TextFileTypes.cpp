#include "NotesCore/TextFileTypes.h"

#include <QMimeDatabase>

namespace qv::notes::TextFileTypes {

namespace {

QMimeType plainText()
{
    return QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
}

bool conforms(const QMimeType& type, const QMimeType& target)
{
    return type.isValid() && target.isValid() && type.inherits(target.name());
}

}  // namespace

QMimeType accepted()
{
    return QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream"));
}

bool accepts(const QMimeType& contentType)
{
    return conforms(contentType, accepted());
}

bool accepts(const QStringList& promisedTypes, bool alongsideText)
{
    const QMimeDatabase db;
    const QMimeType target = alongsideText ? plainText() : accepted();
    for (const QString& name : promisedTypes) {
        const QMimeType type = db.mimeTypeForName(name);
        if (!type.isValid())
            continue;
        if (conforms(type, target))
            return true;
    }
    return false;
}

QList<QMimeType> savePanelTypes(bool hasFile)
{
    if (hasFile)
        return {};
    return {plainText()};
}

}  // namespace qv::notes::TextFileTypes
