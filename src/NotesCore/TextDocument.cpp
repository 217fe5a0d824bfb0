#include "NotesCore/TextDocument.h"

#include <QFileInfo>

#include "NotesCore/EncodingDetector.h"
#include "NotesCore/FileURL.h"
#include "Platform/FileNameCodec.h"

namespace qv::notes {

TextDocument::TextDocument(QString text, std::optional<QString> fileURL, TextEncoding encoding, LineEnding lineEnding,
                           bool hadBOM, bool isDirty, bool writesThrough, QUuid draftID)
    : text(std::move(text)), fileURL(std::move(fileURL)), encoding(encoding), lineEnding(lineEnding), hadBOM(hadBOM),
      isDirty(isDirty), writesThrough(writesThrough), draftID(draftID)
{
}

TextDocument::TextDocument(DetectionResult detection, std::optional<QString> fileURL, QUuid draftID)
    : TextDocument(std::move(detection.text), std::move(fileURL), detection.encoding, detection.lineEnding,
                   detection.hadBOM, false, false, draftID)
{
}

TextDocument TextDocument::newDocument(QUuid id)
{
    return newDocument(id, TextEncoding::utf8, LineEnding::crlf, false);
}

TextDocument TextDocument::newDocument(QUuid id, TextEncoding encoding, LineEnding lineEnding, bool writesThrough)
{
    return TextDocument({}, std::nullopt, encoding, lineEnding, false, false, writesThrough, id);
}

QString TextDocument::displayName() const
{
    return fileURL ? FileNameCodec::displayed(QFileInfo(*fileURL).fileName()) : QString();
}

TextDocument TextDocument::asUntitledCopy() const
{
    return TextDocument(text, std::nullopt, encoding, lineEnding, hadBOM, true, false, QUuid::createUuid());
}

bool TextDocument::looksBinary() const
{
    return EncodingDetector::looksBinary(text);
}

std::optional<QByteArray> TextDocument::encoded() const
{
    return EncodingDetector::encode(text, encoding, lineEnding, hadBOM);
}

QJsonObject TextDocument::toJson() const
{
    QJsonObject o{
        {QStringLiteral("text"), text},
        {QStringLiteral("encoding"), rawString(encoding)},
        {QStringLiteral("lineEnding"), rawString(lineEnding)},
        {QStringLiteral("hadBOM"), hadBOM},
        {QStringLiteral("isDirty"), isDirty},
        {QStringLiteral("writesThrough"), writesThrough},
        {QStringLiteral("draftID"), json::encode(draftID)},
    };
    if (fileURL)
        o.insert(QStringLiteral("fileURL"), FileURL::encode(*fileURL));
    return o;
}

json::Decoded<TextDocument> TextDocument::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    TextDocument d;
    auto text = json::member<QString>(o, u"text");
    auto encoding = json::member<TextEncoding>(o, u"encoding");
    auto lineEnding = json::member<LineEnding>(o, u"lineEnding");
    auto hadBOM = json::member<bool>(o, u"hadBOM");
    auto isDirty = json::member<bool>(o, u"isDirty");
    auto writesThrough = json::member<bool>(o, u"writesThrough");
    auto draftID = json::member<QUuid>(o, u"draftID");
    for (const json::DecodeError* error :
         {text ? nullptr : &text.error(), encoding ? nullptr : &encoding.error(),
          lineEnding ? nullptr : &lineEnding.error(), hadBOM ? nullptr : &hadBOM.error(),
          isDirty ? nullptr : &isDirty.error(), writesThrough ? nullptr : &writesThrough.error(),
          draftID ? nullptr : &draftID.error()}) {
        if (error)
            return Unexpected(*error);
    }
    std::optional<QString> path;
    if (const QJsonValue url = o.value(u"fileURL"); !url.isUndefined() && !url.isNull()) {
        path = url.isString() ? FileURL::decode(url.toString()) : std::nullopt;
        if (!path)
            return Unexpected(json::DecodeError{QStringLiteral("'fileURL': endereço de arquivo inválido")});
    }
    return TextDocument(*text, path, *encoding, *lineEnding, *hadBOM, *isDirty, *writesThrough, *draftID);
}

}  // namespace qv::notes
