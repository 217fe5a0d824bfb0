#include "PhonesXPC/PhonesXPCInterface.h"

#include <array>

#include <unistd.h>

#include <QCborArray>
#include <QCborValue>

#include "PhonesXPC/ErrorRecord.h"

namespace qv::phonesxpc::PhonesXPCInterface {

namespace {

QString phonesLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

using K = ArgKind;
constexpr ArgSpec kArgDomain{"domain", K::text, maxDomainLength};
constexpr ArgSpec kArgsDomainItem[] = {kArgDomain, {"item", K::text, maxItemLength}};
constexpr ArgSpec kArgsDomainFolder[] = {kArgDomain, {"folder", K::text, maxItemLength}};
constexpr ArgSpec kArgsDomain[] = {kArgDomain};
constexpr ArgSpec kArgsUpload[] = {kArgDomain, {"into", K::text, maxItemLength}, {"name", K::text, maxNameLength}};
constexpr ArgSpec kArgsRename[] = {kArgDomain, {"item", K::text, maxItemLength}, {"to", K::text, maxNameLength}};
constexpr ArgSpec kArgsMove[] = {kArgDomain, {"item", K::text, maxItemLength}, {"into", K::text, maxItemLength}};
constexpr ArgSpec kArgsCreateFolder[] = {kArgDomain, {"named", K::text, maxNameLength}, {"in", K::text, maxItemLength}};
constexpr ArgSpec kArgsThumbnail[] = {kArgDomain,
                                      {"item", K::text, maxItemLength},
                                      {"maxPixelSize", K::pixelSize},
                                      {"request", K::text, maxRequestLength}};
constexpr ArgSpec kArgsRequest[] = {{"request", K::text, maxRequestLength}};

using P = Protocol;
using R = ReplyKind;
constexpr std::array<OpSpec, 14> kPhonesOps{{
    {P::agent, Op::item, "itemWithDomain:item:reply:", kArgsDomainItem, 0, R::record},
    {P::agent, Op::list, "listWithDomain:folder:reply:", kArgsDomainFolder, 0, R::records},
    {P::agent, Op::listAll, "listAllWithDomain:reply:", kArgsDomain, 0, R::records},
    {P::agent, Op::syncAnchor, "syncAnchorWithDomain:reply:", kArgsDomain, 0, R::anchor},
    {P::agent, Op::download, "downloadWithDomain:item:into:reply:", kArgsDomainItem, 1, R::error},
    {P::agent, Op::upload, "uploadWithDomain:from:into:name:reply:", kArgsUpload, 1, R::record},
    {P::agent, Op::replaceContents, "replaceContentsWithDomain:item:from:reply:", kArgsDomainItem, 1, R::record},
    {P::agent, Op::remove, "deleteWithDomain:item:reply:", kArgsDomainItem, 0, R::error},
    {P::agent, Op::rename, "renameWithDomain:item:to:reply:", kArgsRename, 0, R::record},
    {P::agent, Op::move, "moveWithDomain:item:into:reply:", kArgsMove, 0, R::record},
    {P::agent, Op::createFolder, "createFolderWithDomain:named:in:reply:", kArgsCreateFolder, 0, R::record},
    {P::agent, Op::thumbnail, "thumbnailWithDomain:item:maxPixelSize:request:reply:", kArgsThumbnail, 0, R::data},
    {P::agent, Op::cancelThumbnails, "cancelThumbnailsWithRequest:", kArgsRequest, 0, R::oneWay},
    {P::extensionSide, Op::catalogChanged, "catalogChangedWithDomain:", kArgsDomain, 0, R::oneWay},
}};

const QString kReplyItem = QStringLiteral("item");
const QString kReplyItems = QStringLiteral("items");
const QString kReplyAnchor = QStringLiteral("anchor");
const QString kReplyData = QStringLiteral("data");
const QString kReplyError = QStringLiteral("error");

}  // namespace

QString serviceNameText()
{
    return phonesLatin1(serviceName);
}

QString extensionUpNotificationText()
{
    return phonesLatin1(extensionUpNotification);
}

QString rootContainerIdentifierText()
{
    return phonesLatin1(rootContainerIdentifier);
}

qv::platform::XpcLimits limits()
{
    qv::platform::XpcLimits l;
    l.frameCap = 64 * 1024 * 1024;
    l.descriptorCap = 1;
    // The envelope, its args, a list of records, each record a map.
    l.depthCap = 4;
    // One whole reply queued, with room for the small frames around it.
    l.outputBound = l.frameCap + 1024 * 1024;
    return l;
}

qv::platform::XpcLimits agentLimits()
{
    qv::platform::XpcLimits l = limits();
    l.receiveCap = maxRequestFrame;
    return l;
}

qv::platform::XpcPeerPredicate sameUidPeer()
{
    const uid_t own = ::geteuid();
    return [own](const qv::platform::XpcPeer& peer) { return peer.uid == own; };
}

qv::Expected<std::unique_ptr<qv::platform::XpcListener>, QString> listen(const QString& path,
                                                                         std::optional<qv::platform::XpcLimits> caps)
{
    qv::platform::XpcListener::Options options;
    options.mode = qv::platform::XpcListener::Mode::privateFolder;
    options.limits = caps.value_or(limits());
    options.acceptPeer = sameUidPeer();
    return qv::platform::XpcListener::listen(path, std::move(options));
}

qv::Expected<qv::platform::XpcConnection, QString> connect(const QString& path)
{
    return qv::platform::XpcConnection::connectTo(path, limits(), sameUidPeer());
}

std::span<const OpSpec> operations()
{
    return kPhonesOps;
}

const OpSpec& specOf(Op op)
{
    // The table lists the operations in the order of the enumeration.
    Q_ASSERT(size_t(op) < kPhonesOps.size() && kPhonesOps[size_t(op)].op == op);
    return kPhonesOps[size_t(op)];
}

std::optional<OpSpec> specFor(Protocol protocol, const QString& selectorText)
{
    for (const OpSpec& spec : kPhonesOps) {
        if (spec.protocol == protocol && selectorText == phonesLatin1(spec.selector))
            return spec;
    }
    return std::nullopt;
}

QString selector(Op op)
{
    return phonesLatin1(specOf(op).selector);
}

qv::Expected<void, QString> checkArguments(const OpSpec& spec, const QCborMap& args, qsizetype fdCount)
{
    const QString op = phonesLatin1(spec.selector);
    if (fdCount != spec.descriptors)
        return qv::Unexpected(
            QStringLiteral("%1: %2 descritores, esperado %3").arg(op).arg(fdCount).arg(spec.descriptors));
    if (args.size() != qsizetype(spec.args.size()))
        return qv::Unexpected(
            QStringLiteral("%1: %2 argumentos, esperado %3").arg(op).arg(args.size()).arg(spec.args.size()));
    for (const ArgSpec& arg : spec.args) {
        const QString key = phonesLatin1(arg.key);
        const QCborValue v = args.value(key);
        switch (arg.kind) {
        case ArgKind::text:
            if (!v.isString())
                return qv::Unexpected(QStringLiteral("%1: \"%2\" ausente ou não textual").arg(op, key));
            if (v.toString().size() > arg.maxLength)
                return qv::Unexpected(
                    QStringLiteral("%1: \"%2\" com mais de %3 caracteres").arg(op, key).arg(arg.maxLength));
            break;
        case ArgKind::pixelSize:
            if (!v.isInteger() || v.toInteger() < 1 || v.toInteger() > maxThumbnailPixelSize)
                return qv::Unexpected(
                    QStringLiteral("%1: \"%2\" não é um inteiro de 1 a %3").arg(op, key).arg(maxThumbnailPixelSize));
            break;
        }
    }
    return {};
}

QCborMap replyArguments(ReplyKind kind, const ReplyContents& contents)
{
    QCborMap args;
    switch (kind) {
    case ReplyKind::oneWay:
        return args;
    case ReplyKind::anchor:
        args.insert(kReplyAnchor, contents.anchor.value_or(QString()));
        return args;
    case ReplyKind::record:
        if (contents.item)
            args.insert(kReplyItem, contents.item->toCbor());
        break;
    case ReplyKind::records:
        if (contents.items) {
            QCborArray array;
            for (const PhoneItemDTO& item : *contents.items)
                array.append(item.toCbor());
            args.insert(kReplyItems, array);
        }
        break;
    case ReplyKind::data:
        if (contents.data)
            args.insert(kReplyData, *contents.data);
        break;
    case ReplyKind::error:
        break;
    }
    if (contents.error)
        args.insert(kReplyError, errorToCbor(*contents.error));
    return args;
}

qv::Expected<ReplyContents, QString> readReply(ReplyKind kind, const QCborMap& args, qsizetype fdCount)
{
    if (fdCount != 0)
        return qv::Unexpected(QStringLiteral("resposta com descritores"));
    ReplyContents contents;
    qsizetype known = 0;
    if (kind == ReplyKind::oneWay)
        return qv::Unexpected(QStringLiteral("resposta a uma mensagem sem resposta"));
    if (kind == ReplyKind::anchor) {
        const QCborValue anchor = args.value(kReplyAnchor);
        if (args.size() != 1 || !anchor.isString())
            return qv::Unexpected(QStringLiteral("resposta: âncora ausente ou não textual"));
        contents.anchor = anchor.toString();
        return contents;
    }
    if (const QCborValue error = args.value(kReplyError); !error.isUndefined()) {
        if (!error.isMap())
            return qv::Unexpected(QStringLiteral("resposta: \"error\" não é um mapa"));
        auto decoded = errorFromCbor(error.toMap());
        if (!decoded)
            return qv::Unexpected(QStringLiteral("resposta: %1").arg(decoded.error()));
        contents.error = std::move(*decoded);
        ++known;
    }
    if (kind == ReplyKind::record) {
        if (const QCborValue item = args.value(kReplyItem); !item.isUndefined()) {
            if (!item.isMap())
                return qv::Unexpected(QStringLiteral("resposta: \"item\" não é um mapa"));
            auto decoded = PhoneItemDTO::fromCbor(item.toMap());
            if (!decoded)
                return qv::Unexpected(QStringLiteral("resposta: %1").arg(decoded.error()));
            contents.item = std::move(*decoded);
            ++known;
        }
    } else if (kind == ReplyKind::records) {
        if (const QCborValue items = args.value(kReplyItems); !items.isUndefined()) {
            if (!items.isArray())
                return qv::Unexpected(QStringLiteral("resposta: \"items\" não é uma lista"));
            const QCborArray array = items.toArray();
            std::vector<PhoneItemDTO> records;
            records.reserve(size_t(array.size()));
            for (qsizetype i = 0; i < array.size(); ++i) {
                const QCborValue element = array.at(i);
                if (!element.isMap())
                    return qv::Unexpected(QStringLiteral("resposta: elemento %1 não é um mapa").arg(i));
                auto decoded = PhoneItemDTO::fromCbor(element.toMap());
                if (!decoded)
                    return qv::Unexpected(QStringLiteral("resposta: elemento %1: %2").arg(i).arg(decoded.error()));
                records.push_back(std::move(*decoded));
            }
            contents.items = std::move(records);
            ++known;
        }
    } else if (kind == ReplyKind::data) {
        if (const QCborValue data = args.value(kReplyData); !data.isUndefined()) {
            if (!data.isByteArray())
                return qv::Unexpected(QStringLiteral("resposta: \"data\" não são bytes"));
            contents.data = data.toByteArray();
            ++known;
        }
    }
    if (known != args.size())
        return qv::Unexpected(QStringLiteral("resposta com chaves fora do esquema"));
    return contents;
}

}  // namespace qv::phonesxpc::PhonesXPCInterface
