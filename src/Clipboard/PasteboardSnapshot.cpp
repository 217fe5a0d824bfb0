#include "Clipboard/PasteboardSnapshot.h"

#include <QJsonArray>
#include <QJsonObject>

#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/JsonOrder.h"

namespace qv::clipboard {

namespace {

QJsonValue optionalString(const std::optional<QString>& s)
{
    return s ? QJsonValue(*s) : QJsonValue();
}

QJsonValue optionalBytes(const std::optional<QByteArray>& b)
{
    return b ? QJsonValue(QString::fromLatin1(b->toBase64())) : QJsonValue();
}

template <class T>
json::Decoded<std::optional<T>> optionalMember(const QJsonObject& o, QStringView key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<T>();
    auto decoded = json::decode<T>(v);
    if (!decoded)
        return Unexpected(decoded.error());
    return std::optional<T>(std::move(*decoded));
}

}  // namespace

PasteboardSnapshot PasteboardSnapshot::withImage(const std::optional<Image>& image) const
{
    PasteboardSnapshot copy = *this;
    copy.imageData = image ? std::optional<QByteArray>(image->first) : std::nullopt;
    copy.imageSize = image ? image->second : std::nullopt;
    return copy;
}

QJsonValue PasteboardSnapshot::toJson() const
{
    QJsonArray urls;
    for (const QUrl& url : fileURLs)
        urls.append(url.toString(QUrl::FullyEncoded));
    QJsonArray refused;
    for (const TooLargeRepresentation& r : tooLarge) {
        refused.append(QJsonObject{{QStringLiteral("kind"), rawString(r.kind)},
                                   {QStringLiteral("receivedBytes"), double(r.receivedBytes)},
                                   {QStringLiteral("limitBytes"), double(r.limitBytes)},
                                   {QStringLiteral("digest"), r.digest}});
    }
    return json::orderedObject({
        {QStringLiteral("changeCount"), double(changeCount)},
        {QStringLiteral("types"), QJsonArray::fromStringList(types)},
        {QStringLiteral("string"), optionalString(string)},
        {QStringLiteral("rtf"), optionalBytes(rtf)},
        {QStringLiteral("imageData"), optionalBytes(imageData)},
        {QStringLiteral("imageSize"),
         imageSize ? QJsonValue(QJsonArray{imageSize->width, imageSize->height}) : QJsonValue()},
        {QStringLiteral("fileURLs"), urls},
        {QStringLiteral("sourceBundleID"), optionalString(sourceBundleID)},
        {QStringLiteral("sourceName"), optionalString(sourceName)},
        {QStringLiteral("passwordHint"), optionalString(passwordHint)},
        {QStringLiteral("tooLarge"), refused},
        {QStringLiteral("ownerPid"), ownerPid ? QJsonValue(double(*ownerPid)) : QJsonValue()},
        {QStringLiteral("ownerBundleIDs"), QJsonArray::fromStringList(ownerBundleIDs)},
        {QStringLiteral("frontmostBundleID"), optionalString(frontmostBundleID)},
    });
}

json::Decoded<PasteboardSnapshot> PasteboardSnapshot::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    PasteboardSnapshot s;
    auto count = json::member<qint64>(o, u"changeCount");
    auto types = json::member<QStringList>(o, u"types");
    auto string = optionalMember<QString>(o, u"string");
    auto rtf = optionalMember<QByteArray>(o, u"rtf");
    auto image = optionalMember<QByteArray>(o, u"imageData");
    auto size = optionalMember<QList<double>>(o, u"imageSize");
    auto urls = optionalMember<QStringList>(o, u"fileURLs");
    auto bundle = optionalMember<QString>(o, u"sourceBundleID");
    auto name = optionalMember<QString>(o, u"sourceName");
    auto hint = optionalMember<QString>(o, u"passwordHint");
    auto pid = optionalMember<qint64>(o, u"ownerPid");
    auto owners = optionalMember<QStringList>(o, u"ownerBundleIDs");
    auto frontmost = optionalMember<QString>(o, u"frontmostBundleID");
    for (const json::DecodeError* error :
         {count ? nullptr : &count.error(), types ? nullptr : &types.error(), string ? nullptr : &string.error(),
          rtf ? nullptr : &rtf.error(), image ? nullptr : &image.error(), size ? nullptr : &size.error(),
          urls ? nullptr : &urls.error(), bundle ? nullptr : &bundle.error(), name ? nullptr : &name.error(),
          hint ? nullptr : &hint.error(), pid ? nullptr : &pid.error(), owners ? nullptr : &owners.error(),
          frontmost ? nullptr : &frontmost.error()}) {
        if (error)
            return Unexpected(*error);
    }
    s.changeCount = *count;
    s.types = *types;
    s.string = *string;
    s.rtf = *rtf;
    s.imageData = *image;
    if (*size) {
        if ((*size)->size() != 2)
            return Unexpected(json::typeMismatch("[largura, altura]", o.value(u"imageSize")));
        s.imageSize = ImageSize{(**size)[0], (**size)[1]};
    }
    for (const QString& url : urls->value_or(QStringList()))
        s.fileURLs.append(QUrl(url));
    s.sourceBundleID = *bundle;
    s.sourceName = *name;
    for (const QJsonValue& entry : o.value(u"tooLarge").toArray()) {
        const QJsonObject r = entry.toObject();
        auto kind = json::member<TooLargeRepresentation::Kind>(r, u"kind");
        auto received = json::member<qint64>(r, u"receivedBytes");
        auto limit = json::member<qint64>(r, u"limitBytes");
        auto digest = json::member<QString>(r, u"digest");
        if (!kind || !received || !limit || !digest)
            return Unexpected(json::typeMismatch("{kind, receivedBytes, limitBytes, digest}", entry));
        s.tooLarge.append({*kind, *received, *limit, *digest});
    }
    s.passwordHint = *hint;
    s.ownerPid = *pid;
    s.ownerBundleIDs = owners->value_or(QStringList());
    s.frontmostBundleID = *frontmost;
    return s;
}

QJsonValue CaptureRules::toJson() const
{
    QStringList excluded(excludedBundleIDs.cbegin(), excludedBundleIDs.cend());
    excluded.sort();
    return json::orderedObject({
        {QStringLiteral("excludedBundleIDs"), QJsonArray::fromStringList(excluded)},
        {QStringLiteral("ignoresRemoteItems"), ignoresRemoteItems},
    });
}

json::Decoded<CaptureRules> CaptureRules::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    auto excluded = json::member<QStringList>(o, u"excludedBundleIDs");
    if (!excluded)
        return Unexpected(excluded.error());
    auto remote = json::member<bool>(o, u"ignoresRemoteItems");
    if (!remote)
        return Unexpected(remote.error());
    return CaptureRules{QSet<QString>(excluded->cbegin(), excluded->cend()), *remote};
}

}  // namespace qv::clipboard
