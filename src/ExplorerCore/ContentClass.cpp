#include "ExplorerCore/ContentClass.h"

#include <QMimeDatabase>

namespace qv::explorer {

namespace {

// Presentations and spreadsheets: OpenDocument, the ISO/IEC 29500 formats and their older binary forms.
constexpr std::array kOfficeTypes{
    "application/vnd.oasis.opendocument.presentation",
    "application/vnd.oasis.opendocument.presentation-template",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.spreadsheet-template",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
    "application/vnd.openxmlformats-officedocument.presentationml.template",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
    "application/vnd.ms-powerpoint",
    "application/vnd.ms-excel",
};

bool isOrInherits(const QMimeType& type, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    return type.name() == wanted || type.inherits(wanted);
}

}  // namespace

ContentClass contentClassOf(const std::optional<QString>& contentType)
{
    if (!contentType)
        return ContentClass::other;
    const QMimeType type = QMimeDatabase().mimeTypeForName(*contentType);
    if (!type.isValid())
        return ContentClass::other;
    const QString name = type.name();
    if (name.startsWith(u"image/"))
        return ContentClass::image;
    if (name.startsWith(u"video/"))
        return ContentClass::video;
    if (name.startsWith(u"audio/"))
        return ContentClass::audio;
    if (isOrInherits(type, "application/pdf") || isOrInherits(type, "text/plain"))
        return ContentClass::document;
    for (const char* office : kOfficeTypes)
        if (isOrInherits(type, office))
            return ContentClass::document;
    return ContentClass::other;
}

}  // namespace qv::explorer
